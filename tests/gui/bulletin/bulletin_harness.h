#pragma once

// A window standing in for the device pages that will open the bulletin dialog: the button,
// the toasts of its bloc's messages, and the window size stored as the pages store it.

#include "fakes/fake_bulletin_bloc.h"
#include "page/bulletin/show_schedule.h"
#include "utils/global_variable.h"
#include "widgets/toast.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

class BulletinHarness : public QWidget {
public:
    BulletinHarness(bool sends, std::optional<QString> deviceId, bulletin::RecordDialogOptions options)
        : bloc(sends ? std::make_unique<FakeSendingBulletinBloc>() : std::make_unique<FakeBulletinBloc>())
    {
        auto* layout = new QVBoxLayout(this);
        auto* open = new QPushButton(QStringLiteral("bản tin\ntheo lịch"), this);
        layout->addWidget(open);
        layout->addStretch();
        connect(open, &QPushButton::clicked, this, [this, deviceId, options] {
            if (bloc)
                bulletin::dialogRecord(this, bloc.get(), deviceId, options);
        });
        bloc->streamMessage().listen(
            this, [this](const QString& text) { util::toastSlideFromRight(this, text); });
    }

    // The page goes: its bloc with it.
    void dropBloc()
    {
        bloc->dispose();
        bloc.reset();
    }

    std::unique_ptr<FakeBulletinBloc> bloc;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        GlobalVariable::screenWidth = width();
        GlobalVariable::screenHeight = height();
    }
};
