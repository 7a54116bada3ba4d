# Read by CTest after the discovered tests (see CMakeLists.txt): the tests that write the X
# clipboard in programs that run beside others. The platform and program tests run alone.
foreach(name IN ITEMS
        KeyframeEditorWindowTest.CopyAndPasteRestoreACurveBitForBit
        KeyframeEditorWindowTest.PastedTextsThatAreNoCurveChangeNothing
        KeyframeEditorWindowTest.APastedCurveWithoutKeyframesLeavesNoSelection
        KeyframeEditorWindowTest.ThePasteButtonAsksTheClipboardTwiceASecondNotEveryFrame)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x-clipboard)
endforeach()
