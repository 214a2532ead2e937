// Reading what quorvane-ventana.exe prints, and running a program with a time limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/ChildProcess.h"
#include "platform/WineWindow.h"

using namespace qv;

namespace {

// raiz and x11 carry hexadecimal values and cliente two signed decimals, so "raiz 2004a" gives
// 0x2004a and "cliente 136 -115" gives a negative y. The tamano line is not checked.
TEST(ParseWineWindow, NeedsTheTopLevelItsX11WindowAndTheClientOrigin) {
    const auto window =
        parseWineWindow("raiz 2004a\nx11 800001\ncliente 136 -115\ntamano 656 336\n");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->topLevel, 0x2004aU);
    EXPECT_EQ(window->x11, 0x800001U);
    EXPECT_EQ(window->clientX, 136);
    EXPECT_EQ(window->clientY, -115);

    // Any missing or malformed line, or an X11 window of zero, gives no result rather than a
    // partly filled one.
    const char* const incomplete[] = {
        "",
        "raiz 2004a\n",                         // no X11 window (the helper's status 3)
        "raiz 2004a\nx11 0\ncliente 1 2\n",     // a null X11 window
        "raiz 2004a\nx11 800001\n",             // no client origin
        "x11 800001\ncliente 1 2\n",            // no top-level window
        "raiz 2004a\nx11 800001\ncliente 1\n",  // half an origin
        "raiz 2004a\nx11 zz\ncliente 1 2\n",    // not hexadecimal
    };
    for (const char* output : incomplete) {
        EXPECT_FALSE(parseWineWindow(output)) << output;
    }
}

// Only standard output is collected, so the "dos" written to standard error is absent; the exit
// status passes through.
TEST(RunProgram, CollectsTheOutputAndTheExitStatus) {
    const ProgramRun run =
        runProgram({"sh", "-c", "echo uno; echo dos >&2; exit 3"}, std::chrono::seconds(30));
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.output, "uno\n");
}

// A program still running at the limit is killed and reported as started but not finished.
TEST(RunProgram, KillsAProgramPastTheLimit) {
    const ProgramRun run = runProgram({"sleep", "600"}, std::chrono::milliseconds(300));
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.finished);
}

// A program that cannot be found is neither started nor finished, which sets it apart from one
// killed at the limit.
TEST(RunProgram, AProgramThatIsNotThereDoesNotStart) {
    const ProgramRun run =
        runProgram({"quorvane-no-existe-este-programa"}, std::chrono::seconds(5));
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.finished);
}

}  // namespace
