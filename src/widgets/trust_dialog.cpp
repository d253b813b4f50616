/*
 * Turns each trust question into a dialog and hands the user's answer to the coroutine that asked.
 * ask() gives a waiter to the one Questions queue, which joins it to an equal question on the same
 * window or appends a new entry, then opens the front entry if no dialog is up. The buttons only
 * record the choice and close the overlay; the overlay's destruction then completes the waiters,
 * removes the entry and schedules the next. Windows, pages and overlays may go at any time
 * meanwhile, so the entries hold them through QPointer.
 */
#include "widgets/trust_dialog.h"

#include "platform/debug_log.h"
#include "platform/deferred_result.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/router.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <list>
#include <memory>

namespace trust_dialog {

namespace {

using trust_prompt::Question;

// One waiting ask(): true when the device was replaced.
using Waiter = DeferredResult<bool>;

// One question on screen or waiting for its turn, with everyone who waits for its answer.
struct Entry {
    // One asker's share in the question. The connection is kept so that it can be cut once the
    // waiter has its answer.
    struct Party {
        std::shared_ptr<Waiter> waiter;
        QMetaObject::Connection askerGone;
    };
    Question question;
    QPointer<QWidget> window;
    QList<Party> parties;
    QPointer<DialogOverlay> overlay;
    bool replaced = false; // "yes" was pressed
};

// Decides whether two askers can share one answer. Host names differ only by more than case, so
// Door.local:443 joins door.local:443 when the new fingerprint is the same; another new
// fingerprint makes a question of its own. The recorded fingerprint and the asker are not
// compared.
bool sameQuestion(const Question& a, const Question& b)
{
    return a.kind == b.kind && a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port
        && a.newFingerprint == b.newFingerprint;
}

QString placeOf(const Question& question)
{
    return question.host + QLatin1Char(':') + QString::number(question.port);
}

QString whatChanged(const Question& question)
{
    return question.kind == Question::Kind::HostKey ? QStringLiteral("SSH host key")
                                                    : QStringLiteral("HTTPS certificate");
}

QLabel* plainLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, and a host name that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* fingerprintLine(const QString& name, const QString& fingerprint, QWidget* parent)
{
    auto* label = new QLabel(fingerprint, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    label->setFont(mono);
    return label;
}

// The dialog's body. `answer` gets true for "yes", false for "no".
QWidget* questionCard(const Question& question, const std::function<void(bool)>& answer, QPushButton** no)
{
    const QString what = whatChanged(question);
    auto* card = new DialogCard(16, what + QStringLiteral(" changed"), 16);
    auto* content = new QWidget(card);
    content->setObjectName(QStringLiteral("trustDialog"));
    card->body()->addWidget(content);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    body->addWidget(plainLine(QStringLiteral("The device at %1, port %2, presents another %3 than the one "
                                             "recorded for this host and port.")
                                  .arg(question.host)
                                  .arg(question.port)
                                  .arg(what),
        content));
    body->addSpacing(8);
    body->addWidget(plainLine(QStringLiteral("recorded SHA-256"), content));
    QLabel* recorded
        = fingerprintLine(QStringLiteral("recordedFingerprint"), question.recordedFingerprint, content);
    body->addWidget(recorded);
    body->addSpacing(4);
    body->addWidget(plainLine(QStringLiteral("presented SHA-256"), content));
    body->addWidget(
        fingerprintLine(QStringLiteral("presentedFingerprint"), question.newFingerprint, content));
    body->addSpacing(8);
    const QString record
        = question.kind == Question::Kind::HostKey ? QStringLiteral("key") : QStringLiteral("certificate");
    body->addWidget(
        plainLine(QStringLiteral("Was the device replaced? \"yes\" records the new %1 and connects; "
                                 "\"no\" refuses the connection.")
                      .arg(record),
            content));
    body->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* noButton = new QPushButton(QStringLiteral("no"), content);
    auto* yesButton = new QPushButton(QStringLiteral("yes"), content);
    for (QPushButton* button : { noButton, yesButton }) {
        button->setMinimumSize(100, 36);
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    noButton->setDefault(true);
    QObject::connect(noButton, &QPushButton::clicked, card, [answer] { answer(false); });
    QObject::connect(yesButton, &QPushButton::clicked, card, [answer] { answer(true); });
    body->addLayout(buttons);

    // Wide enough for a fingerprint on one line; the sentences wrap.
    const int margins = card->layout()->contentsMargins().left() + card->layout()->contentsMargins().right();
    card->setMinimumWidth(recorded->sizeHint().width() + margins);
    *no = noButton;
    return card;
}

// The questions of the window, one dialog at a time.
class Questions : public QObject {
public:
    // Created at the first question, so the application object must exist by then; as the parent,
    // it owns the queue.
    static Questions& instance()
    {
        static auto* questions = new Questions(QCoreApplication::instance());
        return *questions;
    }

    void add(QWidget* window, Question question, std::shared_ptr<Waiter> waiter)
    {
        // Nothing can be shown without a window, so the waiter ends at once with its value still
        // false, which counts as a refusal.
        if (!window) {
            waiter->complete();
            return;
        }
        QPointer<QObject> asker = question.asker;
        if (!asker) {
            // Without an asker of its own the question belongs to the page in front.
            if (auto* view = window->findChild<RouterView*>())
                asker = view->topPage();
        }
        std::shared_ptr<Entry> entry;
        for (const std::shared_ptr<Entry>& waiting : m_entries) {
            // `window` is not null here, so an entry whose window has gone never matches and takes
            // no new parties.
            if (waiting->window == window && sameQuestion(waiting->question, question)) {
                entry = waiting;
                break;
            }
        }
        if (!entry) {
            entry = std::make_shared<Entry>();
            entry->question = question;
            entry->window = window;
            m_entries.push_back(entry);
            debugLog(QStringLiteral("trust question for ") + placeOf(question) + QStringLiteral(" (")
                + whatChanged(question) + QStringLiteral("): recorded ") + question.recordedFingerprint
                + QStringLiteral(", presented ") + question.newFingerprint);
        }
        QMetaObject::Connection askerGone;
        // With neither an asker nor a front page there is nothing to watch, and the question stays
        // until the dialog or the window goes.
        if (asker)
            askerGone = connect(asker, &QObject::destroyed, this, [this, waiter] { leave(waiter); });
        entry->parties.append({ waiter, askerGone });
        showNext();
    }

private:
    using QObject::QObject;

    // An asker went: its question goes too once nobody else waits for it.
    void leave(const std::shared_ptr<Waiter>& waiter)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            const std::shared_ptr<Entry> entry = *it; // held: it may leave the list below
            const qsizetype before = entry->parties.size();
            // A waiter belongs to one party of one entry, so the search ends at the first entry
            // that shrinks.
            entry->parties.removeIf([&](const Entry::Party& party) { return party.waiter == waiter; });
            if (entry->parties.size() == before)
                continue;
            waiter->complete(); // false: nobody waits for it any more
            if (entry->parties.isEmpty()) {
                debugLog(QStringLiteral("trust question for ") + placeOf(entry->question)
                    + QStringLiteral(" dropped: its page has left"));
                // While its overlay exists the entry must stay in the list: showNext() finds the
                // open dialog through it and holds back the next one.
                if (entry->overlay)
                    entry->overlay->closeDialog(); // the overlay's end removes the entry
                else
                    m_entries.erase(it);
                scheduleNext();
            }
            return;
        }
    }

    // Gives every party the same result and retires the entry. When leave() has already taken the
    // last party, there is nobody to tell and only the removal is left.
    void answer(const std::shared_ptr<Entry>& entry)
    {
        if (!entry->parties.isEmpty()) {
            debugLog(QStringLiteral("trust question for ") + placeOf(entry->question)
                + (entry->replaced ? QStringLiteral(": yes, the device was replaced")
                                   : QStringLiteral(": no, refused")));
        }
        for (const Entry::Party& party : std::as_const(entry->parties)) {
            // Cut first, so that an asker destroyed later does not reach leave() with a waiter
            // that already has its answer. The value must likewise be set before complete() lets
            // the coroutine go on.
            disconnect(party.askerGone);
            party.waiter->value = entry->replaced;
            party.waiter->complete();
        }
        entry->parties.clear();
        // Callers pass a shared pointer of their own, not the list's element, so the entry
        // outlives its removal here.
        m_entries.remove(entry);
        scheduleNext();
    }

    // Later, from the event loop: the overlay that just ended may be going with its window.
    void scheduleNext()
    {
        QTimer::singleShot(0, this, [this] { showNext(); });
    }

    void showNext()
    {
        for (const std::shared_ptr<Entry>& entry : m_entries)
            if (entry->overlay)
                return; // one dialog at a time
        // Entries at the front whose window has gone are answered with `replaced` still false, a
        // refusal. answer() removes the entry each time, so the loop moves on until it opens a
        // dialog or the list is empty.
        while (!m_entries.empty()) {
            std::shared_ptr<Entry> entry = m_entries.front();
            if (!entry->window) {
                answer(entry);
                continue;
            }
            open(entry);
            return;
        }
    }

    void open(const std::shared_ptr<Entry>& entry)
    {
        QPushButton* no = nullptr;
        // The callbacks hold the entry weakly, so the list decides how long it lives and a click
        // or a destroyed signal that comes after its removal does nothing.
        std::weak_ptr<Entry> weak = entry;
        QWidget* card = questionCard(
            entry->question,
            [weak](bool replaced) {
                if (const std::shared_ptr<Entry> held = weak.lock()) {
                    held->replaced = replaced;
                    if (held->overlay)
                        held->overlay->closeDialog();
                }
            },
            &no);
        entry->overlay = DialogOverlay::open(entry->window, card);
        // Closing it by any way (a press outside, Escape, the window going) is "no" unless "yes" was pressed.
        connect(entry->overlay, &QObject::destroyed, this, [this, weak] {
            if (const std::shared_ptr<Entry> held = weak.lock())
                answer(held);
        });
        // A key pressed without looking then lands on the refusal.
        no->setFocus();
    }

    std::list<std::shared_ptr<Entry>> m_entries;
};

} // namespace

// The waiter is shared by this coroutine and the queue, so it lasts until both are done with it.
// The raw window pointer is used only before the first suspension; from there on the entry's
// QPointer stands in for it.
QCoro::Task<bool> ask(QWidget* window, Question question)
{
    auto waiter = std::make_shared<Waiter>();
    Questions::instance().add(window, std::move(question), waiter);
    Waiter::Awaiter awaiter { waiter };
    co_return co_await awaiter;
}

void install(QWidget* window)
{
    // The handler may outlive the window. The QPointer then yields null, and add() refuses the
    // question at once.
    trust_prompt::setHandler(
        [window = QPointer<QWidget>(window)](Question question) { return ask(window, std::move(question)); });
}

} // namespace trust_dialog
