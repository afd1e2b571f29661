/*
 * Resolves the interface size from two sources, the player's choice and the display default, and
 * keeps the result in m_value. Choosing, stepping and resetting apply the value first and then
 * start the persist hook, while loading and a new display default change it without persisting.
 */
#include "core/services/ui_scale/ui_scale_controller.h"

#include "core/services/ui_scale/ui_scale.h"
#include "core/services/ui_scale/ui_scale_setting.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

namespace {

// Takes the hook by value, so the detached coroutine owns its copy even if the controller is given
// another hook meanwhile.
QCoro::Task<> persistQuietly(UiScaleController::PersistHook hook, std::optional<double> value)
{
    try {
        co_await hook(value);
    } catch (...) {
        // The value stays in force for this run.
    }
}

} // namespace

UiScaleController::UiScaleController(QObject *parent) : QObject(parent)
{ }

UiScaleController &UiScaleController::instance()
{
    static UiScaleController controller;
    return controller;
}

QString UiScaleController::label() const
{
    return UiScaleSetting::stepFor(m_value).label;
}

void UiScaleController::load(std::optional<double> stored)
{
    m_choice = stored ? std::optional<double>(UiScaleSetting::snap(*stored)) : std::nullopt;
    setValue(m_choice.value_or(m_displayDefault));
}

void UiScaleController::setDisplayDefault(double value)
{
    m_displayDefault = UiScaleSetting::snap(value);
    // A choice hides the default, but the new default is still kept for a later reset().
    if (!m_choice)
        setValue(m_displayDefault);
}

void UiScaleController::choose(double value)
{
    m_choice = UiScaleSetting::snap(value);
    setValue(*m_choice);
    persist(m_choice);
}

void UiScaleController::reset()
{
    m_choice.reset();
    setValue(m_displayDefault);
    persist(std::nullopt);
}

void UiScaleController::increase()
{
    // Steps from the value in force, so the first step without a choice starts at the display
    // default.
    choose(UiScaleSetting::larger(m_value));
}

void UiScaleController::decrease()
{
    choose(UiScaleSetting::smaller(m_value));
}

double UiScaleController::zoomForWindow(double width, double height) const
{
    // With a value of 1.0 the factor is 0.9, so a 1440 x 900 window is drawn at 0.9.
    return UiScale::effectiveZoomFor(QSizeF(width, height), UiScale::kMinimumLogicalSize, m_value * kBaseFactor);
}

void UiScaleController::setValue(double value)
{
    // Exact comparison works because values come from the same step table.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

void UiScaleController::persist(std::optional<double> value)
{
    if (m_persist)
        runDetached(persistQuietly(m_persist, value), QStringLiteral("UI scale persist"));
}

} // namespace quorvalis
