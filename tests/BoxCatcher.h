#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Closes every modal message box that opens while it lives and remembers what each said.
// Other modal dialogs go to onDialog, which must close them.
class BoxCatcher
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit BoxCatcher(std::function<void(QWidget *)> onDialog = {})
        : m_onDialog(std::move(onDialog))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }

    QList<Box> boxes;

    QStringList texts() const
    {
        QStringList out;
        for (const Box &box : boxes)
            out << box.text;
        return out;
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append({box->windowTitle(), box->text(), box->icon()});
            QAbstractButton *button = box->buttons().value(0);
            if (button)
                button->click();
            else
                box->close();
        } else if (m_onDialog) {
            m_onDialog(modal);
        }
    }

    std::function<void(QWidget *)> m_onDialog;
    QTimer m_timer;
};
