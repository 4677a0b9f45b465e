tervane_add_test(tst_linetrace LABEL unit SOURCES tst_linetrace.cpp LIBS serial)
# Off by default means: with no rule from the caller's environment.
set_property(TEST tst_linetrace APPEND PROPERTY ENVIRONMENT_MODIFICATION "QT_LOGGING_RULES=unset:")
