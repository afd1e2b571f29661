#pragma once

// The process-wide interface size: the player's choice when there is one,
// else the display default. Every change of the choice is handed to the
// persist hook (the store's "ui_scale"); persisting is not awaited and its
// failure leaves the value in force for this run.

#include <QObject>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class UiScaleController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString label READ label NOTIFY valueChanged)

public:
    using PersistHook = std::function<QCoro::Task<>(std::optional<double>)>;

    static constexpr double kBaseFactor = 0.9;

    explicit UiScaleController(QObject *parent = nullptr);

    static UiScaleController &instance();

    double value() const { return m_value; }
    QString label() const;
    std::optional<double> choice() const { return m_choice; }
    double displayDefault() const { return m_displayDefault; }

    void setPersistHook(PersistHook hook) { m_persist = std::move(hook); }

    void load(std::optional<double> stored);
    void setDisplayDefault(double value);
    Q_INVOKABLE void choose(double value);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void increase();
    Q_INVOKABLE void decrease();

    // The zoom the whole window is drawn at, for a window of this size.
    Q_INVOKABLE double zoomForWindow(double width, double height) const;

Q_SIGNALS:
    void valueChanged();

private:
    void setValue(double value);
    void persist(std::optional<double> value);

    PersistHook m_persist;
    std::optional<double> m_choice;
    double m_displayDefault = 1.0;
    double m_value = 1.0;
};

} // namespace quorvalis
