/*
 * A Weston module for the tests: a seat with a pointer and a keyboard that
 * the test drives, and a look at the desktop's windows, over a Unix socket.
 *
 * Weston's headless backend has no input devices, and Debian ships neither
 * Weston's own test protocol nor a tool that injects input into Weston. This
 * module feeds the seat through the same entry points as a real input
 * backend, so clicks reach the clients exactly as a mouse's would, bindings
 * (click to activate) included.
 *
 * The socket path comes from TERVANE_WESTON_CONTROL. Each request is one
 * line; each answer ends with a line "ok" or "error <why>":
 *   windows                     one line per desktop surface:
 *                               "window <pid> <x> <y> <width> <height>
 *                               <shown> <activated> <app id>\t<title>",
 *                               the geometry in global (logical) pixels
 *   motion <x> <y>              the pointer to a global position
 *   button <code> <1|0>         press or release (BTN_LEFT is 272)
 *   key <code> <1|0>            press or release an evdev key code
 *   grab                        "grab 1" while a grab of the compositor's
 *                               holds the pointer (a move or resize that a
 *                               client started), "grab 0" otherwise
 *   close <pid> <title>         the compositor's close request
 *                               (xdg_toplevel.close) to the windows of that
 *                               process with that title, as a taskbar's
 *                               close command sends it
 */

#include <libweston/libweston.h>
#if TERVANE_WESTON_MAJOR >= 14
#include <libweston/desktop.h>
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server-core.h>

/* Exported by libweston, declared only in its private backend headers.
 * Weston 14 takes a position as typed global coordinates. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
#if TERVANE_WESTON_MAJOR >= 14
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time,
                            struct weston_coord_global pos);
#else
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x,
                            double y);
#endif
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);

struct tracked_surface {
    struct wl_list link;
    struct weston_surface *surface;
    struct wl_listener destroy;
};

struct control_client {
    struct wl_list link;
    struct control *control;
    int fd;
    struct wl_event_source *source;
    char line[512];
    size_t length;
};

struct control {
    struct weston_compositor *compositor;
    struct weston_seat seat;
    int listen_fd;
    struct wl_event_source *listen_source;
    struct wl_list surfaces; /* tracked_surface::link */
    struct wl_list clients; /* control_client::link */
    struct wl_listener create_surface;
    struct wl_listener compositor_destroy;
    char path[sizeof(((struct sockaddr_un *)0)->sun_path)];
};

static void reply(struct control_client *client, const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t written = write(client->fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= (size_t)written;
    }
}

static void now(struct weston_compositor *compositor, struct timespec *time)
{
    weston_compositor_get_time(time);
    (void)compositor;
}

static bool surface_shown(struct control *control, struct weston_surface *surface)
{
    struct weston_view *view;
    wl_list_for_each(view, &control->compositor->view_list, link) {
        if (view->surface == surface)
            return true;
    }
    return false;
}

static struct weston_view *first_view(struct weston_surface *surface)
{
    struct weston_view *view;
    wl_list_for_each(view, &surface->views, surface_link) return view;
    return NULL;
}

/* The global position of a view's surface-local origin. */
static void view_origin(struct weston_view *view, double *x, double *y)
{
#if TERVANE_WESTON_MAJOR >= 14
    /* Weston 14 asserts that the view's transform is current; a surface that
     * moved since the last repaint has it pending. */
    weston_view_update_transform(view);
    const struct weston_coord_global origin =
        weston_coord_surface_to_global(view, weston_coord_surface(0.0, 0.0, view->surface));
    *x = origin.c.x;
    *y = origin.c.y;
#else
    float global_x = 0.0f, global_y = 0.0f;
    weston_view_to_global_float(view, 0.0f, 0.0f, &global_x, &global_y);
    *x = global_x;
    *y = global_y;
#endif
}

static void move_pointer(struct weston_seat *seat, const struct timespec *time, double x, double y)
{
#if TERVANE_WESTON_MAJOR >= 14
    const struct weston_coord_global position = {.c = weston_coord(x, y)};
    notify_motion_absolute(seat, time, position);
#else
    notify_motion_absolute(seat, time, x, y);
#endif
}

static void list_windows(struct control_client *client)
{
    struct control *control = client->control;
    struct tracked_surface *tracked;
    wl_list_for_each(tracked, &control->surfaces, link) {
        struct weston_surface *surface = tracked->surface;
        if (!weston_surface_is_desktop_surface(surface))
            continue;
        struct weston_desktop_surface *desktop = weston_surface_get_desktop_surface(surface);
        if (!desktop)
            continue;
        const struct weston_geometry geometry = weston_desktop_surface_get_geometry(desktop);
        /* A popup's view sits relative to its parent's. */
        struct weston_view *view = first_view(surface);
        double x = 0.0, y = 0.0;
        if (view)
            view_origin(view, &x, &y);
        const char *title = weston_desktop_surface_get_title(desktop);
        const char *app_id = weston_desktop_surface_get_app_id(desktop);
        char line[1024];
        snprintf(line, sizeof line, "window %d %d %d %d %d %d %d %s\t%s\n",
                 (int)weston_desktop_surface_get_pid(desktop), (int)x + geometry.x,
                 (int)y + geometry.y, geometry.width, geometry.height,
                 surface_shown(control, surface) ? 1 : 0,
                 weston_desktop_surface_get_activated(desktop) ? 1 : 0,
                 app_id ? app_id : "", title ? title : "");
        reply(client, line);
    }
    reply(client, "ok\n");
}

static int close_windows(struct control *control, int pid, const char *wanted)
{
    int closed = 0;
    struct tracked_surface *tracked;
    wl_list_for_each(tracked, &control->surfaces, link) {
        struct weston_surface *surface = tracked->surface;
        if (!weston_surface_is_desktop_surface(surface))
            continue;
        struct weston_desktop_surface *desktop = weston_surface_get_desktop_surface(surface);
        const char *title = desktop ? weston_desktop_surface_get_title(desktop) : NULL;
        if (!title || strcmp(title, wanted) != 0 || weston_desktop_surface_get_pid(desktop) != pid)
            continue;
        weston_desktop_surface_close(desktop);
        ++closed;
    }
    return closed;
}

static void handle_request(struct control_client *client, const char *request)
{
    struct control *control = client->control;
    struct timespec time;
    double x, y;
    int code, pressed, pid, title_at = 0;
    now(control->compositor, &time);

    if (strcmp(request, "windows") == 0) {
        list_windows(client);
    } else if (sscanf(request, "motion %lf %lf", &x, &y) == 2) {
        weston_compositor_wake(control->compositor);
        move_pointer(&control->seat, &time, x, y);
        notify_pointer_frame(&control->seat);
        reply(client, "ok\n");
    } else if (sscanf(request, "button %d %d", &code, &pressed) == 2) {
        weston_compositor_wake(control->compositor);
        notify_button(&control->seat, &time, code,
                      pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                              : WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(&control->seat);
        reply(client, "ok\n");
    } else if (sscanf(request, "key %d %d", &code, &pressed) == 2) {
        weston_compositor_wake(control->compositor);
        notify_key(&control->seat, &time, (uint32_t)code,
                   pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                   STATE_UPDATE_AUTOMATIC);
        reply(client, "ok\n");
    } else if (strcmp(request, "grab") == 0) {
        struct weston_pointer *pointer = weston_seat_get_pointer(&control->seat);
        reply(client, pointer && pointer->grab != &pointer->default_grab ? "grab 1\n" : "grab 0\n");
        reply(client, "ok\n");
    } else if (sscanf(request, "close %d %n", &pid, &title_at) == 1 && title_at > 0) {
        const int closed = close_windows(control, pid, request + title_at);
        reply(client, closed > 0 ? "ok\n" : "error no such window\n");
    } else {
        reply(client, "error unknown request\n");
    }
}

static void client_destroy(struct control_client *client)
{
    wl_list_remove(&client->link);
    wl_event_source_remove(client->source);
    close(client->fd);
    free(client);
}

static int client_readable(int fd, uint32_t mask, void *data)
{
    struct control_client *client = data;
    char buffer[256];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0 || (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR))) {
        if (count < 0 && errno == EINTR)
            return 0;
        client_destroy(client);
        return 0;
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (buffer[i] == '\n') {
            client->line[client->length] = '\0';
            handle_request(client, client->line);
            client->length = 0;
        } else if (client->length + 1 < sizeof client->line) {
            client->line[client->length++] = buffer[i];
        }
    }
    return 0;
}

static int listen_readable(int fd, uint32_t mask, void *data)
{
    struct control *control = data;
    (void)mask;
    int client_fd = accept4(fd, NULL, NULL, SOCK_CLOEXEC);
    if (client_fd < 0)
        return 0;
    struct control_client *client = calloc(1, sizeof *client);
    if (!client) {
        close(client_fd);
        return 0;
    }
    client->control = control;
    client->fd = client_fd;
    client->source = wl_event_loop_add_fd(wl_display_get_event_loop(control->compositor->wl_display),
                                          client_fd, WL_EVENT_READABLE, client_readable, client);
    wl_list_insert(&control->clients, &client->link);
    return 0;
}

static void surface_destroyed(struct wl_listener *listener, void *data)
{
    struct tracked_surface *tracked = wl_container_of(listener, tracked, destroy);
    (void)data;
    wl_list_remove(&tracked->link);
    wl_list_remove(&tracked->destroy.link);
    free(tracked);
}

static void surface_created(struct wl_listener *listener, void *data)
{
    struct control *control = wl_container_of(listener, control, create_surface);
    struct tracked_surface *tracked = calloc(1, sizeof *tracked);
    if (!tracked)
        return;
    tracked->surface = data;
    tracked->destroy.notify = surface_destroyed;
    wl_signal_add(&tracked->surface->destroy_signal, &tracked->destroy);
    wl_list_insert(control->surfaces.prev, &tracked->link);
}

static void compositor_destroyed(struct wl_listener *listener, void *data)
{
    struct control *control = wl_container_of(listener, control, compositor_destroy);
    (void)data;
    struct control_client *client, *next_client;
    wl_list_for_each_safe(client, next_client, &control->clients, link) client_destroy(client);
    struct tracked_surface *tracked, *next_tracked;
    wl_list_for_each_safe(tracked, next_tracked, &control->surfaces, link)
        surface_destroyed(&tracked->destroy, NULL);
    wl_event_source_remove(control->listen_source);
    close(control->listen_fd);
    unlink(control->path);
    wl_list_remove(&control->create_surface.link);
    wl_list_remove(&control->compositor_destroy.link);
    /* The seat stays: the compositor may still walk its seat list while it
     * shuts down, and the process ends right after. */
}

static int listen_on(const char *path)
{
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path)
        return -1;
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    unlink(path);
    if (bind(fd, (struct sockaddr *)&address, sizeof address) < 0 || listen(fd, 4) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    (void)argc;
    (void)argv;
    const char *path = getenv("TERVANE_WESTON_CONTROL");
    if (!path || !*path) {
        weston_log("westoncontrol: TERVANE_WESTON_CONTROL is not set\n");
        return -1;
    }
    struct control *control = calloc(1, sizeof *control);
    if (!control)
        return -1;
    control->compositor = compositor;
    snprintf(control->path, sizeof control->path, "%s", path);
    wl_list_init(&control->surfaces);
    wl_list_init(&control->clients);

    control->listen_fd = listen_on(control->path);
    if (control->listen_fd < 0) {
        weston_log("westoncontrol: cannot listen on %s: %s\n", path, strerror(errno));
        free(control);
        return -1;
    }
    control->listen_source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
                                                  control->listen_fd, WL_EVENT_READABLE,
                                                  listen_readable, control);

    weston_seat_init(&control->seat, compositor, "tervane-test");
    weston_seat_init_pointer(&control->seat);
    weston_seat_init_keyboard(&control->seat, NULL);

    control->create_surface.notify = surface_created;
    wl_signal_add(&compositor->create_surface_signal, &control->create_surface);
    control->compositor_destroy.notify = compositor_destroyed;
    wl_signal_add(&compositor->destroy_signal, &control->compositor_destroy);
    weston_log("westoncontrol: listening on %s\n", path);
    return 0;
}
