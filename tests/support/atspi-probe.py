#!/usr/bin/python3
"""Reads and works one application over AT-SPI, as a screen reader does.

  atspi-probe.py tree PID             the application's tree, one JSON object a line
  atspi-probe.py act PID ROLE NAME ACTION
                                      does the action of the object with that role and name
  atspi-probe.py watch PID            prints "ready", then one JSON line for each
                                      change of a checked state or of a name:
                                      {"event": "checked", "name": ..., "checked": ...}
                                      {"event": "name", "name": ...}
  atspi-probe.py up PID               from the object that has the focus up to the
                                      application, one JSON object a line: its
                                      role, name, index in its parent and whether
                                      that parent lists it at that index

It uses libatspi through GObject introspection, the library Orca reads
applications with.
"""

import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# libatspi marks its action calls deprecated in favour of names that not
# every release has; these work on all of them.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def role_of(accessible):
    # By the role's enum value, with the names libatspi 2.46 gives them:
    # at-spi2-core 2.56 renamed the push button's role "button" (the same
    # value), in its enum as in its display names.
    role = accessible.get_role()
    if role == Atspi.Role.PUSH_BUTTON:
        return "push button"
    return role.value_nick.replace("-", " ")


def application(pid, timeout=15.0):
    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == pid:
                return app
        if time.monotonic() > deadline:
            sys.exit("no application with process id %d on the accessibility bus" % pid)
        time.sleep(0.1)


def states(accessible):
    state_set = accessible.get_state_set()
    return sorted(Atspi.StateType(s).value_nick for s in state_set.get_states())


def actions(accessible):
    if "Action" not in accessible.get_interfaces():
        return []
    count = Atspi.Action.get_n_actions(accessible)
    return [Atspi.Action.get_action_name(accessible, i) for i in range(count)]


def relations(accessible):
    result = []
    for relation in accessible.get_relation_set():
        kind = relation.get_relation_type().value_nick
        for index in range(relation.get_n_targets()):
            result.append("%s %s" % (kind, relation.get_target(index).get_name()))
    return sorted(result)


def walk(accessible, path=()):
    yield path, accessible
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            yield from walk(child, path + (index,))


def describe(path, accessible):
    return {
        "path": list(path),
        "role": role_of(accessible),
        "name": accessible.get_name(),
        "states": states(accessible),
        "actions": actions(accessible),
        "relations": relations(accessible),
        "children": accessible.get_child_count(),
    }


def tree(pid):
    for path, accessible in walk(application(pid)):
        print(json.dumps(describe(path, accessible)))


def act(pid, role, name, action_name):
    for _, accessible in walk(application(pid)):
        if role_of(accessible) == role and accessible.get_name() == name:
            names = actions(accessible)
            if action_name not in names:
                sys.exit("%s %r offers %s, not %r" % (role, name, names, action_name))
            if not Atspi.Action.do_action(accessible, names.index(action_name)):
                sys.exit("%s %r refused %r" % (role, name, action_name))
            return
    sys.exit("no %s named %r" % (role, name))


def watch(pid):
    app = application(pid)

    def on_event(event):
        if event.source.get_application() != app:
            return
        if event.type.startswith("object:state-changed:checked"):
            report = {"event": "checked", "name": event.source.get_name(),
                      "checked": bool(event.detail1)}
        else:
            report = {"event": "name", "name": event.source.get_name()}
        print(json.dumps(report), flush=True)

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:checked")
    listener.register("object:property-change:accessible-name")
    print("ready", flush=True)
    # Ends when the test closes standard input.
    loop = GLib.MainLoop()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      lambda *_: (loop.quit(), False)[1])
    loop.run()


def focused_object(app, timeout=15.0):
    deadline = time.monotonic() + timeout
    while True:
        for _, accessible in walk(app):
            if accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
                return accessible
        if time.monotonic() > deadline:
            sys.exit("nothing in the application has the focus")
        time.sleep(0.1)


def up(pid):
    app = application(pid)
    focused = focused_object(app)
    # Every parent and index from the application itself, as a screen reader
    # that is told of the focus asks for them, not what libatspi kept of the
    # walk down.
    app.set_cache_mask(Atspi.Cache.NONE)
    accessible = focused
    for _ in range(64):
        if accessible is None:
            sys.exit("the parents end before the application")
        parent = accessible.get_parent()
        index = accessible.get_index_in_parent()
        listed = None
        if parent is not None and index >= 0:
            listed = parent.get_child_at_index(index)
        print(json.dumps({
            "role": role_of(accessible),
            "name": accessible.get_name(),
            "index": index,
            "listed": listed is not None and listed.path == accessible.path,
        }))
        if accessible.path == app.path:
            return
        accessible = parent
    sys.exit("the parents do not reach the application")


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "tree":
        tree(pid)
    elif command == "act":
        act(pid, *sys.argv[3:6])
    elif command == "watch":
        watch(pid)
    elif command == "up":
        up(pid)
    else:
        sys.exit("unknown command %r" % command)


if __name__ == "__main__":
    main()
