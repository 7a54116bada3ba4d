/*
 * Checks the fallback order behind two process-wide hooks: the text lookup that names edits and
 * the sink that receives project log lines. With no lookup installed, a key goes through the
 * active language table, and with no language it stands for itself. With no sink installed, a line
 * goes to the editor log. A test that installs a hook passes nullptr before it ends, because the
 * hook would otherwise carry over into later tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/assets/MeshImport.h"
#include "editor/localization/LocalizedString.h"
#include "editor/project/EffectProject.h"
#include "editor/project/ProjectLog.h"
#include "editor/project/ProjectText.h"
#include "tests/support/LogCapture.h"

namespace lumeditor::project {
namespace {

using emberlume::test::DefaultLogCapture;
using localization::LocalizedString;

// A language table with one active language for the length of a test.
class ActiveLanguage {
public:
    ActiveLanguage() {
        // Resetting first drops languages an earlier test may have left in the shared table, so
        // the two entries below are the whole vocabulary.
        LocalizedString::reset();
        LocalizedString::addLanguage("de", {{"action_set", "Setzen"}, {"label_camera", "Kamera"}});
        LocalizedString::activeLanguage("de");
    }
    ~ActiveLanguage() { LocalizedString::reset(); }
};

TEST(ProjectTextAndLogTest, EditNamesComeFromTheActiveLanguageWhenNoLookupIsInstalled) {
    ActiveLanguage language;
    EffectProject project;
    // The command name joins two translated keys and has no '#' and id: action_set gives "Setzen",
    // label_camera gives "Kamera", together "Setzen (Kamera)".
    project.modifyCameraSettings("action_set", {}, [](emberlume::CameraSettings& camera) { camera.zoom = 2.0; });
    ASSERT_EQ(project.effectCommandStack().undoCommands().size(), 1u);
    EXPECT_EQ(project.effectCommandStack().undoCommands().front().name, "Setzen (Kamera)");
}

TEST(ProjectTextAndLogTest, KeysStandForThemselvesWithoutALanguage) {
    LocalizedString::reset();
    EXPECT_EQ(localizedText("action_set"), "action_set");
}

TEST(ProjectTextAndLogTest, InstalledLookupWinsAndRemovingItGoesBackToTheTable) {
    ActiveLanguage language;
    textLookup([](const std::string& key) { return "[" + key + "]"; });
    EXPECT_EQ(localizedText("action_set"), "[action_set]");
    textLookup(nullptr);
    EXPECT_EQ(localizedText("action_set"), "Setzen");
}

TEST(ProjectTextAndLogTest, LinesReachTheEditorLogAtTheirLevelWhenNoSinkIsInstalled) {
    DefaultLogCapture capture;
    projectLog(ProjectLogLevel::debug, "d");
    projectLog(ProjectLogLevel::info, "i");
    projectLog(ProjectLogLevel::warning, "w");
    projectLog(ProjectLogLevel::error, "e");
    const std::vector<std::string> expected = {"debug|d", "info|i", "warning|w", "error|e"};
    EXPECT_EQ(capture.lines(), expected);
}

TEST(ProjectTextAndLogTest, AnInstalledSinkTakesTheLinesInsteadOfTheLog) {
    DefaultLogCapture capture;
    std::vector<std::string> received;
    projectLogSink([&](ProjectLogLevel, const std::string& message) { received.push_back(message); });
    projectLog(ProjectLogLevel::error, "to the sink");
    // The sink captures received by reference, so it has to go before that vector leaves scope.
    // The next line then shows the log taking over again.
    projectLogSink(nullptr);
    projectLog(ProjectLogLevel::error, "to the log");
    EXPECT_EQ(received, std::vector<std::string>{"to the sink"});
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"error|to the log"});
}

// The OBJ parser can report an error about a file it still read (an unreadable material file,
// say): that is logged as an error, not as one more warning.
TEST(ProjectTextAndLogTest, MeshParserErrorsAreLoggedAtErrorLevelAndWarningsAtWarningLevel) {
    DefaultLogCapture capture;
    assets::MeshImportMessages messages;
    messages.errors = {"first error", "second error"};
    messages.warnings = {"a warning"};
    // Errors come out before warnings and both lists keep their order, since the comparison below
    // covers the whole sequence of lines.
    logMeshImportMessages(messages);
    const std::vector<std::string> expected = {"error|first error", "error|second error", "warning|a warning"};
    EXPECT_EQ(capture.lines(), expected);
}

}
}
