tervane_add_test(tst_glyphs LABEL unit SOURCES tst_glyphs.cpp LIBS app)
tervane_add_test(tst_assetgen LABEL unit SOURCES tst_assetgen.cpp)
add_dependencies(tst_assetgen tervane-assetgen)
