# The panel on the session bus: the real program in an X session with its own
# bus, driven over D-Bus, against a board on a pseudo-terminal.
tervane_add_test(tst_e2e_bus LABEL e2e SOURCES tst_e2e_bus.cpp
                 LIBS tervane_e2e_support tervane_test_support Qt6::DBus)
add_dependencies(tst_e2e_bus tervane-panel)
