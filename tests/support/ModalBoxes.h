#pragma once
// Answers the modal message boxes a test provokes: records each one's
// caption and text and presses its OK button.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

namespace tivaro::testing {

class ModalBoxes {
public:
    struct Seen {
        std::string Caption;
        std::string Text;
        bool HasIcon;
        int Buttons;
    };

    ModalBoxes()
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            Boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                             box->icon() != QMessageBox::NoIcon, static_cast<int>(box->buttons().size())});
            if (OnOpen)
                OnOpen();
            box->button(QMessageBox::Ok)->click();
        });
        Timer.start();
    }

    std::vector<Seen> Boxes;
    std::function<void()> OnOpen; // runs while the box is open

private:
    QTimer Timer;
};

} // namespace tivaro::testing
