#pragma once

// Applies the interface-size key bindings wherever the keyboard focus is in
// the window (installed on the window, ahead of its items).

#include <QObject>

namespace quorvalis {

class UiScaleController;

class UiScaleKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit UiScaleKeyFilter(UiScaleController &controller, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UiScaleController &m_controller;
};

} // namespace quorvalis
