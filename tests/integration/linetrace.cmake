tervane_add_test(tst_linetrace_window LABEL integration SOURCES tst_linetrace_window.cpp
                 LIBS app tervane_window_support)
# The trace is off unless the test itself turns it on.
set_property(TEST tst_linetrace_window APPEND PROPERTY ENVIRONMENT_MODIFICATION
             "QT_LOGGING_RULES=unset:")
