// Role hotkeys under a burst of real key presses: N presses of Ctrl+Shift+1
// to 5 in turn, 20 ms apart, sent through XTEST on a connection of their own.
// Through HotkeyManagerService each press becomes a role override POSTed to
// a loopback stand-in for the coach; beside it a bare xcb client grabs the
// same combinations and only reads the key events. Prints how many arrived,
// whether in order, and p50/p99 of press-to-request (press-to-event for the
// bare client), with the ratio of the medians.
//
//   bench_hotkeys [presses]   (needs an X display: run under xvfb-run)

#include "core/services/hotkeys/hotkey_manager_service.h"
#include "support/loopback_http_server.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <qcoronetworkreply.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGap = std::chrono::milliseconds(20);
const char *const kRoles[] = { "Carry", "Mid", "Offlane", "Soft Support", "Hard Support" };

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first keycode that gives `keysym` at any level; 0 when none does.
xcb_keycode_t keycodeFor(xcb_connection_t *connection, std::uint32_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, std::uint8_t(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    xcb_keycode_t found = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && reply->keysyms_per_keycode; ++i) {
        if (syms[i] == keysym) {
            found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
            break;
        }
    }
    std::free(reply);
    return found;
}

// XTEST FakeInput sent by hand (the XTEST client library is not packaged
// here): the extension is looked up by name, the request laid out as the
// protocol gives it.
class XTestPresser
{
public:
    XTestPresser() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &m_extension);
        m_ok = xtest && xtest->present;
        m_control = keycodeFor(m_connection, 0xffe3);
        m_shift = keycodeFor(m_connection, 0xffe1);
        for (int i = 0; i < 5; ++i)
            m_digits[i] = keycodeFor(m_connection, 0x31 + std::uint32_t(i));
        m_ok = m_ok && m_control && m_shift && std::all_of(m_digits, m_digits + 5, [](auto code) { return code; });
    }
    ~XTestPresser() { xcb_disconnect(m_connection); }

    bool ok() const { return m_ok; }

    // Ctrl+Shift+<position>, all released again; gives the moment the digit
    // went to the server.
    Clock::time_point press(int position)
    {
        fake(XCB_KEY_PRESS, m_control);
        fake(XCB_KEY_PRESS, m_shift);
        fake(XCB_KEY_PRESS, m_digits[position - 1]);
        xcb_flush(m_connection);
        const Clock::time_point sent = Clock::now();
        fake(XCB_KEY_RELEASE, m_digits[position - 1]);
        fake(XCB_KEY_RELEASE, m_shift);
        fake(XCB_KEY_RELEASE, m_control);
        xcb_flush(m_connection);
        return sent;
    }

private:
    void fake(std::uint8_t type, xcb_keycode_t detail)
    {
        std::uint8_t request[36] = {};
        request[4] = type;
        request[5] = detail;
        std::memcpy(request + 12, &m_root, 4);
        iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t protocol { 2, &m_extension, 2 /* FakeInput */, 1 };
        xcb_send_request(m_connection, 0, parts + 2, &protocol);
    }

    xcb_extension_t m_extension { "XTEST", 0 };
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    bool m_ok = false;
    xcb_keycode_t m_control = 0;
    xcb_keycode_t m_shift = 0;
    xcb_keycode_t m_digits[5] = {};
};

struct Figures
{
    int sent = 0;
    std::vector<int> arrived; // positions, in arrival order
    std::vector<double> latencyMs;
};

void print(const char *name, Figures figures)
{
    bool inOrder = true;
    for (std::size_t i = 0; i < figures.arrived.size(); ++i)
        inOrder = inOrder && figures.arrived[i] == int(i % 5) + 1;
    std::sort(figures.latencyMs.begin(), figures.latencyMs.end());
    const auto at = [&](double q) {
        return figures.latencyMs.empty() ? 0.0
                                         : figures.latencyMs[std::size_t(q * double(figures.latencyMs.size() - 1))];
    };
    std::printf("%-28s delivered %d/%d  in order: %s  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", name,
        int(figures.arrived.size()), figures.sent, inOrder ? "yes" : "no", at(0.5), at(0.99),
        figures.latencyMs.empty() ? 0.0 : figures.latencyMs.back());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The application's path: the service's grabs on Qt's connection, each press
// a role override POSTed to the stand-in coach.
Figures throughTheService(XTestPresser &presser, int presses)
{
    LoopbackHttpServer coach;
    coach.listen();
    std::vector<Clock::time_point> sentAt;
    sentAt.resize(std::size_t(presses));
    Figures figures;
    figures.sent = presses;
    coach.setRoute("POST", QStringLiteral("/role_override"), [&](const RecordedRequest &request) {
        const QString role = QJsonDocument::fromJson(request.body).object().value("role").toString();
        const int position = int(std::find(std::begin(kRoles), std::end(kRoles), role) - std::begin(kRoles)) + 1;
        const std::size_t index = figures.arrived.size();
        figures.arrived.push_back(position);
        if (index < sentAt.size())
            figures.latencyMs.push_back(msSince(sentAt[index], Clock::now()));
        return ScriptedResponse::json(200, R"({"status": "success"})");
    });
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    HotkeyManagerService service(HotkeyManagerService::createPlatformBackend());
    service.setRoleOverride([&](QString role) -> QCoro::Task<bool> {
        QNetworkRequest request(coach.url(QStringLiteral("/role_override")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, QJsonDocument(QJsonObject { { "role", role } }).toJson(QJsonDocument::Compact)));
        co_await reply.get();
        co_return reply->error() == QNetworkReply::NoError;
    });
    const int registered = quorvalis::test::waitFor(service.registerAll(HotkeyBindingModel::defaultBindings()));
    if (registered != 5) {
        std::printf("service registered %d of 5 hotkeys; is another program holding them?\n", registered);
        return figures;
    }
    QEventLoop loop;
    int next = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        if (next == presses) {
            pacer.stop();
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            return;
        }
        sentAt[std::size_t(next)] = presser.press(next % 5 + 1);
        ++next;
    });
    pacer.start(kGap);
    loop.exec();
    quorvalis::test::waitFor(service.unregisterAll());
    return figures;
}

// The floor: a client that grabs the same combinations on its own
// connection and only reads the key events.
Figures bareGrabClient(XTestPresser &presser, int presses)
{
    Figures figures;
    figures.sent = presses;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::vector<xcb_keycode_t> digits;
    for (std::uint32_t d = 0; d < 5; ++d)
        digits.push_back(keycodeFor(connection, 0x31 + d));
    const auto mask = std::uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    for (const xcb_keycode_t code : digits) {
        if (xcb_generic_error_t *error = xcb_request_check(connection,
                xcb_grab_key_checked(connection, 1, root, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
            std::printf("bare client: grab of keycode %d refused (error %d)\n", code, error->error_code);
            std::free(error);
        }
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < presses; ++i) {
        while (Clock::now() < start + kGap * i)
            ;
        const Clock::time_point sent = presser.press(i % 5 + 1);
        // Every press is read before the next one goes out; one that has not
        // arrived within a second counts as lost.
        const Clock::time_point giveUp = sent + std::chrono::seconds(1);
        while (Clock::now() < giveUp) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event)
                continue;
            const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            const auto detail = reinterpret_cast<xcb_key_press_event_t *>(event)->detail;
            std::free(event);
            if (!press)
                continue;
            figures.latencyMs.push_back(msSince(sent, Clock::now()));
            figures.arrived.push_back(int(std::find(digits.begin(), digits.end(), detail) - digits.begin()) + 1);
            break;
        }
    }
    xcb_ungrab_key(connection, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
    xcb_disconnect(connection);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const int presses = argc > 1 ? std::clamp(std::atoi(argv[1]), 5, 5000) : 500;
    XTestPresser presser;
    if (!presser.ok()) {
        std::printf("needs an X display with XTEST (run under xvfb-run)\n");
        return 1;
    }
    std::printf("%d presses of Ctrl+Shift+1..5, %lld ms apart\n", presses, static_cast<long long>(kGap.count()));
    const Figures service = throughTheService(presser, presses);
    print("HotkeyManagerService", service);
    const Figures bare = bareGrabClient(presser, presses);
    print("bare xcb grab client", bare);
    const double floor = median(bare.latencyMs);
    std::printf("p50 ratio service / bare: %.1f\n", floor > 0 ? median(service.latencyMs) / floor : 0.0);
    return 0;
}
