#pragma once

// The one set of width breakpoints. All widths are logical widths inside
// the scaled layout, so a larger interface size can move the application
// to a narrower breakpoint.

#include <QObject>
#include <QSizeF>

namespace quorvalis {

class ResponsiveUtil : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ResponsiveBreakpoint breakpoint READ breakpoint NOTIFY breakpointChanged)
    Q_PROPERTY(double screenWidth READ screenWidth NOTIFY sizeChanged)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY sizeChanged)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY sizeChanged)
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY sizeChanged)
    Q_PROPERTY(bool isLargeDesktop READ isLargeDesktop NOTIFY sizeChanged)

public:
    enum class ResponsiveBreakpoint { mobile, tablet, desktop, largeDesktop, fourK };
    Q_ENUM(ResponsiveBreakpoint)

    explicit ResponsiveUtil(QObject *parent = nullptr);

    static ResponsiveUtil &instance();
    static ResponsiveBreakpoint breakpointFor(double width);

    // Stores the last measured layout size.
    Q_INVOKABLE void init(double maxWidth, double maxHeight);

    ResponsiveBreakpoint breakpoint() const { return breakpointFor(m_size.width()); }
    double screenWidth() const { return m_size.width(); }
    bool isMobile() const { return m_size.width() < 600; }
    bool isTablet() const { return m_size.width() >= 600 && m_size.width() < 1200; }
    bool isDesktop() const { return m_size.width() >= 1200; }
    bool isLargeDesktop() const { return m_size.width() >= 1600; }

    template<typename T>
    T value(T desktop, T mobile, T tablet) const
    {
        return isDesktop() ? desktop : isTablet() ? tablet : mobile;
    }

Q_SIGNALS:
    void sizeChanged();
    void breakpointChanged();

private:
    QSizeF m_size { 1440, 900 };
};

} // namespace quorvalis
