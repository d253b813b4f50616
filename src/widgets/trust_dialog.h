#pragma once

#include "platform/trust_prompt.h"

class QWidget;

// The window's answer to the trust questions: when a device at a known address presents another
// SSH host key or HTTPS certificate than the one recorded for it, a dialog over the window names
// the host and port and what changed, shows both SHA-256 fingerprints in full (selectable), and
// asks whether the device was replaced. "no" is the default; closing the dialog counts as "no".
//
// One dialog at a time: a question for the host and port of the dialog on screen, about the same
// key, waits for that dialog's answer and shares it; any other question waits its turn. A question
// whose asker is gone (or, without an asker, whose page has left) is dropped unanswered.
namespace trust_dialog {

// Makes the dialog the answer to every trust question, shown over `window`. Once the window is
// gone every question is answered "no".
void install(QWidget* window);

// The dialog's question, asked over `window`; what install() hands to trust_prompt.
QCoro::Task<bool> ask(QWidget* window, trust_prompt::Question question);

} // namespace trust_dialog
