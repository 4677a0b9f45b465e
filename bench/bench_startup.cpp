// Start-up time and memory of a desktop program under an X server: starts the
// program, waits for the X server to map a top-level window whose title
// contains the given text, and prints the time from the exec to that
// MapNotify; then, at the given time after the start, the program's resident
// memory. Ends the program before it returns. No Qt here: the clock must not
// wait for anything of ours to start.
//
// With --wayland CONTROL, the program runs under the headless Weston of the
// Wayland tests instead, and the clock stops when the compositor's control
// socket (our module, tests/wayland/westoncontrol) first lists a shown window
// of the program with that title. The socket is asked every millisecond.
//
//   bench_startup --name TITLE [--rss-after MS] [--timeout MS] [--wayland CONTROL]
//                 -- PROGRAM [ARGS...]
#include "toolkit/x11atom.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
        std::size_t(xcb_get_property_value_length(reply.get())));
}

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// One "windows" request to the compositor's control socket: true when it
// lists a shown window of that process whose title contains the text.
bool waylandWindowShown(const std::string &control, pid_t pid, const std::string &title)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, control.c_str(), sizeof(address.sun_path) - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
        && ::write(fd, "windows\n", 8) == 8) {
        char buffer[4096];
        // The answer ends with a line "ok".
        while (answer.find("\nok\n") == std::string::npos && answer.rfind("ok\n", 0) != 0
            && answer.find("error") == std::string::npos) {
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            answer.append(buffer, std::size_t(got));
        }
    }
    ::close(fd);
    // window PID X Y WIDTH HEIGHT SHOWN ACTIVATED APPID<tab>TITLE
    std::istringstream lines(answer);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (line.rfind("window ", 0) != 0 || tab == std::string::npos)
            continue;
        std::istringstream fields(line.substr(0, tab));
        std::string word;
        long windowPid = 0;
        int x = 0, y = 0, width = 0, height = 0, shown = 0;
        fields >> word >> windowPid >> x >> y >> width >> height >> shown;
        if (windowPid == pid && shown == 1 && line.find(title, tab + 1) != std::string::npos)
            return true;
    }
    return false;
}

void end(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int usage()
{
    std::fprintf(stderr,
        "usage: bench_startup --name TITLE [--rss-after MS] [--timeout MS] "
        "[--wayland CONTROL] -- PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string title;
    std::string waylandControl;
    long rssAfterMs = 0;
    long timeoutMs = 20000;
    int programAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && i + 1 < argc) {
            programAt = i + 1;
            break;
        }
        if (i + 1 >= argc)
            return usage();
        if (arg == "--name")
            title = argv[++i];
        else if (arg == "--rss-after")
            rssAfterMs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--timeout")
            timeoutMs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--wayland")
            waylandControl = argv[++i];
        else
            return usage();
    }
    if (programAt < 0 || title.empty())
        return usage();

    const bool onWayland = !waylandControl.empty();
    xcb_connection_t *connection = nullptr;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    if (!onWayland) {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "bench_startup: cannot reach the X server\n");
            return 1;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        netWmName = InternX11Atom(connection, "_NET_WM_NAME");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked, so the mask is in force before the program starts.
        std::free(xcb_request_check(connection,
            xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    }

    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program's own output would mix with the figures on stdout.
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            ::dup2(devNull, STDOUT_FILENO);
        ::execvp(argv[programAt], argv + programAt);
        std::fprintf(
            stderr, "bench_startup: cannot run %s: %s\n", argv[programAt], std::strerror(errno));
        std::_Exit(127);
    }

    double mapMs = -1;
    while (onWayland && mapMs < 0) {
        if (waylandWindowShown(waylandControl, pid, title)) {
            mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        if (Clock::now() - start > std::chrono::milliseconds(timeoutMs) || ::kill(pid, 0) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int fd = onWayland ? -1 : xcb_get_file_descriptor(connection);
    while (!onWayland && mapMs < 0) {
        const long left = timeoutMs
            - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (left <= 0)
            break;
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            pollfd readable { fd, POLLIN, 0 };
            ::poll(&readable, 1, int(std::min(left, 100L)));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const Clock::time_point mapped = Clock::now();
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (!map->override_redirect) {
                std::string name = property(connection, map->window, netWmName);
                if (name.empty())
                    name = property(connection, map->window, XCB_ATOM_WM_NAME);
                if (name.find(title) != std::string::npos)
                    mapMs = std::chrono::duration<double, std::milli>(mapped - start).count();
            }
        }
        std::free(event);
    }

    long rssKb = -1;
    if (mapMs >= 0 && rssAfterMs > 0) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(rssAfterMs));
        rssKb = residentKb(pid);
    }
    end(pid);
    if (connection)
        xcb_disconnect(connection);
    if (mapMs < 0) {
        std::fprintf(stderr, "bench_startup: no window titled \"%s\" was mapped\n", title.c_str());
        return 1;
    }
    std::printf("map_ms=%.1f rss_kb=%ld\n", mapMs, rssKb);
    return 0;
}
