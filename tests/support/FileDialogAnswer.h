// Answers the file dialog a test opens, from a timer that runs inside the dialog's own event
// loop. The answer is typed into the dialog's name box: QFileDialog::selectFile() leaves the
// box alone while it has the focus, which on a loaded machine it may have before the first
// tick, and the dialog would then never close. Any other modal window (a question of the
// dialog's own) and the dialog still up after its answer are closed, so that the test's checks
// fail instead of the test waiting for ever.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace lumi::test {

class FileDialogAnswer {
public:
    // `answer` fills in the dialog (typeName, setDirectory) and returns true to accept it,
    // false to cancel it.
    explicit FileDialogAnswer(std::function<bool(QFileDialog*)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(20);
    }

    bool answered() const { return m_answered; }

    // Writes `text` (a name or a whole path) where the user types it.
    static bool typeName(QFileDialog* dialog, const QString& text)
    {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            return false;
        }
        name->setText(text);
        return true;
    }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return; // not up yet
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || m_answered) {
            if (auto* box = qobject_cast<QDialog*>(modal)) {
                box->reject();
            } else {
                modal->close();
            }
            return;
        }
        m_answered = true;
        if (m_answer(dialog)) {
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the answer
        } else {
            dialog->reject();
        }
    }

    std::function<bool(QFileDialog*)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace lumi::test
