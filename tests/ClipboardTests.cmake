# Read by CTest after the listed tests (see CMakeLists.txt): the suites that write the X
# clipboard in programs that run beside others (the keyframe editor's copy and paste). The
# platform and program tests run alone.
set_tests_properties(test_editor_ui_graph.KeyframeEditorWindowTest PROPERTIES RESOURCE_LOCK x-clipboard)
