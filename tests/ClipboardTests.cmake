# Read by CTest after the listed tests (see CMakeLists.txt): the suites that write the X
# clipboard on the shared X server (the keyframe editor's copy and paste). The platform and
# program tests each have an X server, and so a clipboard, of their own.
set_tests_properties(test_editor_ui_graph.KeyframeEditorWindowTest PROPERTIES RESOURCE_LOCK x-clipboard)
