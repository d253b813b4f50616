#pragma once

class BlocHome;
class QWidget;

namespace d_media {

// Opens the media-library picker over the settings dialog and returns at once. A chosen media
// reaches the dialog through the home bloc's file streams.
void dialogSelectMedia(QWidget* context, BlocHome* bloc);

} // namespace d_media
