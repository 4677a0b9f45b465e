# The history window's File menu: "Save History As…" and "Open Record…"
# through their own file dialogs, offscreen.
tervane_add_test(tst_historyfiles LABEL unit SOURCES tst_historyfiles.cpp LIBS app)
