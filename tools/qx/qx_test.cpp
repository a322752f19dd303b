// qx as a user runs it: the real binary, scripts on standard input, outputs and exit statuses.
#include <gtest/gtest.h>

#include "quarix/testing.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using QxRun = quarix::testing::ProgramRun;

// Runs qx with the arguments (a shell word list) and the given standard input.
QxRun qx(const std::string& arguments, const std::string& input = "") {
  return quarix::testing::runProgram(std::string(QX_BINARY) + " " + arguments, input);
}

// A value on the command line is JSON, so the path keeps its double quotes inside the shell's
// single ones. The typed form's size, [1,4], is one row of the four characters in /tmp.
TEST(Qx, CallPrintsTheResultPlainAndTyped) {
  QxRun plain = qx("call namecompact '\"/tmp\"'");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "'/tmp'\n");
  QxRun typed = qx("--json call namecompact '\"/tmp\"'");
  EXPECT_EQ(typed.out, "{\"class\":\"char\",\"size\":[1,4],\"data\":\"/tmp\"}\n");
}

TEST(Qx, NamecompactGivesBackWhatItCannotShorten) {
  // An existing path too long for the 260-byte buffer, a missing path, and empty text.
  std::filesystem::path deep =
      std::filesystem::temp_directory_path() / ("qx-deep-" + std::to_string(getpid()));
  // The top folder is kept before the loop goes deeper, because removing it at the end takes the
  // whole chain along. Each pass adds a slash and 40 letters until the path exceeds 300
  // characters; one name that long would pass the usual limit of 255 for a single name.
  const std::filesystem::path top = deep;
  while (deep.string().size() <= 300) deep /= std::string(40, 'd');
  std::filesystem::create_directories(deep);
  // The top folder exists but nothing named "no" is in it, so this path is missing from its second
  // part on.
  const std::string missing = top.string() + "/no/such/file";
  for (const std::string& path : {deep.string(), missing, std::string()}) {
    SCOPED_TRACE(path);
    QxRun run = qx("--json call namecompact '\"" + path + "\"'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The path must come back unchanged, with its length as the column count; for the empty text
    // that gives size [1,0].
    EXPECT_EQ(run.out, "{\"class\":\"char\",\"size\":[1," + std::to_string(path.size()) +
                           "],\"data\":\"" + path + "\"}\n");
  }
  std::filesystem::remove_all(top);
}

TEST(Qx, ByteLimitFromTheEnvironmentMakesCreationsFail) {
  // The assignment stands before the program's name, so the shell sets the limit for that one run
  // and not for the test itself.
  const std::string limited = "QUARIX_MAX_ARRAY_BYTES=64 " + std::string(QX_BINARY);
  // Nine doubles take 9 * 8 = 72 bytes, over the limit of 64, so the argument cannot even be
  // created and the error is qx's own. The short path in the second run fits, which lets the call
  // reach the module's own block; its error has a different identifier.
  QxRun argument = quarix::testing::runProgram(limited + " call namecompact '[1,2,3,4,5,6,7,8,9]'");
  EXPECT_EQ(argument.status, 1);
  EXPECT_EQ(argument.err, "error: Quarix:qx:outOfMemory: Out of memory creating a value.\n");
  // namecompact's 260-byte block is host memory under the same limit.
  QxRun module = quarix::testing::runProgram(limited + " call namecompact '\"/tmp\"'");
  EXPECT_EQ(module.status, 1);
  EXPECT_EQ(module.err, "error: Quarix:extension:outOfMemory: Out of memory.\n");
}

TEST(Qx, CallReportsModuleErrorsOnOneLine) {
  struct Case {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"call namecompact 42", "error: parallel:internal:GetShortPathInputType: "},
      {"call namecompact '\"a\"' '\"b\"'", "error: Quarix:extension:tooManyInputs: "},
      {"call namecompact", "error: Quarix:extension:notEnoughInputs: "},
      {"call --nargout 2 namecompact '\"a\"'", "error: Quarix:extension:tooManyOutputs: "},
      {"call nosuchmodule", "error: Quarix:extension:undefinedFunction: "},
      {"call namecompact '[1,'", "error: Quarix:qx:badArgument: "},
      {"call namecompact 1e400", "error: Quarix:qx:badArgument: "},
      {"call namecompact '{\"\": 1}'", "error: Quarix:array:badField: "},
      // Each says what is wrong.
      {"call namecompact '\"\\ud800\"'",
       "error: Quarix:qx:badArgument: '\"\\ud800\"' is neither "
       "a variable nor JSON: syntax error while parsing value - "
       "invalid string: surrogate"},
      {"call namecompact '{\"class\": \"uint64\", \"size\": [1, 1], \"data\": "
       "[18446744073709551616]}'",
       "error: Quarix:qx:badValue: 1.8446744073709552e+19 is out of range for its class."},
      {"call namecompact '{\"class\": \"logical\", \"size\": [1, 1], \"data\": [\"NaN\"]}'",
       "error: Quarix:qx:badValue: NaN is neither true nor false."},
      // Reported before 80 GB are asked for.
      {"call namecompact '{\"class\": \"double\", \"size\": [100000, 100000]}'",
       "error: Quarix:qx:badValue: \"data\" is missing."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    QxRun run = qx(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    // Exactly one newline means that the message is one line and is ended.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
}

TEST(Qx, RunExecutesAScriptWithVariablesCommentsAndFiles) {
  // The process id in the name keeps test runs that happen at the same time from using each
  // other's file.
  const auto saved =
      std::filesystem::temp_directory_path() / ("qx-test-" + std::to_string(getpid()) + ".json");
  // The script covers comments on their own and after a statement, a nested list that becomes a
  // 2x2 matrix, and a value saved and loaded under another name. The second '/tmp' in the output
  // can only come from the file.
  const std::string script =
      "# a comment\n"
      "p = namecompact(\"/tmp\")   # trailing comment\n"
      "print(p, [[1, 2], [3, 4]], {\"a\": true})\n"
      "save(p, \"" +
      saved.string() +
      "\")\n"
      "q = load(\"" +
      saved.string() +
      "\")\n"
      "print(q)\n"
      "clear(\"namecompact\")\n";
  QxRun run = qx("run", script);
  std::filesystem::remove(saved);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "'/tmp'\n2x2 double\n   1  2\n   3  4\nstruct\n  a: true\n'/tmp'\n");
}

TEST(Qx, FailedStatementStopsTheScript) {
  QxRun run = qx("run", "print(\"first\")\nnamecompact(1)\nprint(\"never\")\n");
  EXPECT_EQ(run.status, 1);
  // Output printed before the failure is kept, and the third statement's text is absent, which
  // shows that the script stopped.
  EXPECT_EQ(run.out, "'first'\n");
  EXPECT_EQ(run.err.rfind("error: parallel:internal:GetShortPathInputType: ", 0), 0u) << run.err;
  QxRun undefined = qx("run", "print(x)\n");
  EXPECT_EQ(undefined.err.rfind("error: Quarix:qx:undefinedVariable: ", 0), 0u) << undefined.err;
  // These are an unclosed call, a missing name before the equals sign and one name given twice on
  // the left. The empty output checked below shows that no part of such a statement runs: print(1)
  // stays silent.
  for (const char* statement : {"print(\n", "= print(1)\n", "a, a = valueflatten(1, 2)\n"}) {
    SCOPED_TRACE(statement);
    QxRun syntax = qx("run", statement);
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.out, "");
    EXPECT_EQ(syntax.err.rfind("error: Quarix:qx:syntax: ", 0), 0u) << syntax.err;
  }
}

TEST(Qx, CtrlCEndsAScriptWithTheInterruptedLineAndStatus130) {
  // The first statement runs; Ctrl-C comes while qx waits for the next line.
  QxRun run =
      quarix::testing::runProgram("{ echo 'print(1)'; sleep 2; } | " + std::string(QX_BINARY) +
                                  " run & pid=$!; sleep 1; kill -INT $pid; wait $pid");
  // $! is the last process of the pipeline, qx, and wait passes on its status. The sleep inside
  // the braces holds the pipe open, so qx is still waiting for input when the signal comes. A
  // shell without job control starts background commands with SIGINT ignored; the handler that
  // main installs replaces that.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.err, "error: Quarix:qx:interrupted: Interrupted at <stdin>:1.\n");
}

TEST(Qx, SaveThatRunsOutOfRoomKeepsTheOldFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("qx-full-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string data;
  // The values run from 0 to 250 and so fit a uint8, and only the first has no comma before it.
  // The 300,000 elements need at least 300,000 bytes in binary form, while 64 blocks are at most
  // 65,536 bytes even at 1024 bytes a block.
  for (int k = 0; k < 500 * 600; ++k) data += (k ? "," : "") + std::to_string(k % 251);
  // The unnamed stream is closed at the end of the statement, so the file is complete before qx
  // reads it.
  std::ofstream(folder / "big.json")
      << "{\"class\": \"uint8\", \"size\": [500, 600], \"data\": [" << data << "]}";
  for (const char* name : {"old.qxv", "old.json", "old.pgm"}) {
    SCOPED_TRACE(name);
    std::ofstream(folder / name) << "the old file";
    // 64 blocks of file size at most: far less than the value needs.
    QxRun run =
        quarix::testing::runProgram("cd " + folder.string() + " && ulimit -f 64 && " + QX_BINARY +
                                    " call --nargout 0 save @big.json '\"" + name + "\"'");
    // This status depends on main ignoring SIGXFSZ: by default that signal would kill qx at the
    // size limit before it could report the failed write.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("error: Quarix:qx:cannotWrite: ", 0), 0u) << run.err;
    std::ifstream kept(folder / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the old file");
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  // The four are big.json and the three old files, so a partly written file under any other name
  // raises the count.
  EXPECT_EQ(files, 4u) << "a temporary file was left behind";
  std::filesystem::remove_all(folder);
}

TEST(Qx, TypedJsonOfALargeValueIsStreamedNotHeldAsATree) {
  // A .qxv file of a 20 MB uint8 column, written as the format describes.
  const auto file =
      std::filesystem::temp_directory_path() / ("qx-large-" + std::to_string(getpid()) + ".qxv");
  const std::uint64_t rows = 20'000'000;
  {
    // The inner braces close the stream before qx starts; otherwise the last bytes could still be
    // in its buffer.
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t version = 1, ndim = 2;
    const std::uint64_t columns = 1;
    // The fields are written one at a time because a struct could have padding between them. They
    // take 4 + 4 + 1 + 1 + 4 + 8 + 8 = 30 bytes, and the two sizes at the end must agree with
    // ndim. Integers go out in the machine's own byte order.
    out.write("QXVF", 4).write(reinterpret_cast<const char*>(&version), 4);
    out.put(9).put(0).write(reinterpret_cast<const char*>(&ndim), 4);
    out.write(reinterpret_cast<const char*>(&rows), 8)
        .write(reinterpret_cast<const char*>(&columns), 8);
    const std::string zeros(1 << 20, '\0');
    // The data goes out in blocks of 1,048,576 bytes: 19 full ones make 19,922,944, and min cuts
    // the twentieth to the remaining 77,056, so the file holds exactly one byte a row.
    for (std::uint64_t written = 0; written < rows; written += zeros.size()) {
      out.write(zeros.data(), static_cast<std::streamsize>(
                                  std::min<std::uint64_t>(zeros.size(), rows - written)));
    }
  }
  // wc counts the output so that the test need not hold some 40 MB of it. A pipeline's status is
  // that of its last command, here wc, so it is the byte count below that shows qx printed
  // everything.
  QxRun run = quarix::testing::runProgram(std::string(QX_BINARY) + " --json call load '\"" +
                                          file.string() + "\"' | wc -c");
  std::filesystem::remove(file);
  rusage usage{};
  // This gives the largest peak among the child processes waited for so far, those of earlier
  // tests in the same process included, so the bound below applies to all of them.
  getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string head = "{\"class\":\"uint8\",\"size\":[20000000,1],\"data\":[";
  // Each element is a "0" and a comma except the last, which has no comma: 2 * 20,000,000 - 1
  // characters. With 45 for the head and 3 for the closing bracket, brace and newline, wc must
  // print 40000047.
  EXPECT_EQ(run.out, std::to_string(head.size() + 2 * rows - 1 + 3) + "\n");  // "0,"... "]}\n"
  // A tree would take some 34 bytes an element, 680 MB here.
  EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "peak resident kilobytes";
}

TEST(Qx, BadUsageExitsTwo) {
  // main requires exactly one command, so an empty command line is already refused while it is
  // parsed.
  EXPECT_EQ(qx("").status, 2);
  EXPECT_EQ(qx("frobnicate").status, 2);
  EXPECT_EQ(qx("call --nargout x namecompact").status, 2);
}

TEST(Qx, DemoTourRuns) {
  QxRun run = qx("demo --only namecompact");
  EXPECT_EQ(run.status, 0) << run.err;
  // The module's error is expected on standard output although the run succeeds: the tour shows
  // the failure as part of a step that passes.
  EXPECT_NE(run.out.find("error: parallel:internal:GetShortPathInputType"), std::string::npos);
  EXPECT_NE(run.out.find("Demo finished: 1 steps passed."), std::string::npos);
}

// qx's own options work after the command too, as CLI tools people know take them.
TEST(Qx, QxOptionsWorkBeforeOrAfterTheCommand) {
  // main adds the same flags to the program and to each command, bound to one variable, so either
  // place has the same effect. The third row puts another option between the flag and the
  // function's name.
  for (const char* arguments :
       {"--json call namecompact '\"/tmp\"'", "call --json namecompact '\"/tmp\"'",
        "call --json -n 1 namecompact '\"/tmp\"'"}) {
    SCOPED_TRACE(arguments);
    QxRun run = qx(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"class\":\"char\",\"size\":[1,4],\"data\":\"/tmp\"}\n");
  }
}

// Without --nargout, qx call asks for no output, as a prompt does: what the function gives is
// printed, and a function that gives nothing is not failed for it.
TEST(Qx, CallOfAFunctionThatGivesNothingSucceeds) {
  const auto saved =
      std::filesystem::temp_directory_path() / ("qx-call-" + std::to_string(getpid()) + ".json");
  QxRun save = qx("call save '[1, 2]' '\"" + saved.string() + "\"'");
  EXPECT_EQ(save.status, 0) << save.err;
  EXPECT_EQ(save.out, "");
  EXPECT_TRUE(std::filesystem::exists(saved));
  std::filesystem::remove(saved);
  // Asking for one output explicitly turns the same call into a failure, because save gives none.
  QxRun asked = qx("call -n 1 save '[1, 2]' '\"" + saved.string() + "\"'");
  EXPECT_EQ(asked.status, 1);
  EXPECT_EQ(asked.err.rfind("error: Quarix:extension:outputNotAssigned: ", 0), 0u) << asked.err;
  // The failing call may have written the file before its missing output was noticed, so it is
  // removed again; removing a file that is not there does no harm.
  std::filesystem::remove(saved);
}

TEST(Qx, ScriptErrorsNameTheirFileAndLineAndLiteralsGoIntoVariables) {
  const auto file =
      std::filesystem::temp_directory_path() / ("qx-script-" + std::to_string(getpid()) + ".qx");
  std::ofstream(file) << "x = [1, 2]   # a literal\n"
                         "y = x\n"
                         "s = \"a = (b)\"\n"
                         "print(y, s)\n"
                         "\n"
                         "namecompact(x)\n";
  QxRun run = qx("run " + file.string());
  std::filesystem::remove(file);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1x2 double\n   1  2\n'a = (b)'\n");
  EXPECT_EQ(run.err.rfind("error: parallel:internal:GetShortPathInputType: ", 0), 0u) << run.err;
  EXPECT_TRUE(run.err.ends_with(" (at " + file.string() + ":6)\n")) << run.err;
  const struct {
    const char* statement;
    const char* error;
    const char* place;
  } cases[] = {
      {"x, y = [1, 2]\n", "error: Quarix:qx:syntax: A statement is ", "<stdin>:1"},
      {"x = \n", "error: Quarix:qx:syntax: A statement is ", "<stdin>:1"},
      {"print(1)\nx = [1,\n", "error: Quarix:qx:badArgument: '[1,' ", "<stdin>:2"},
      {"x = nothing\n", "error: Quarix:qx:undefinedVariable: ", "<stdin>:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    QxRun bad = qx("run", c.statement);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind(c.error, 0), 0u) << bad.err;
    // The start and the end of the error are checked apart, which leaves the wording between them
    // free.
    EXPECT_TRUE(bad.err.ends_with(std::string(" (at ") + c.place + ")\n")) << bad.err;
  }
}

TEST(Qx, DemoOnlyThatMatchesNoStopIsAUsageErrorListingThem) {
  QxRun run = qx("demo --only TYPO");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Only the start of the list is compared, so further stops may follow the first.
  EXPECT_EQ(run.err.rfind("usage error: no stop of the tour matches --only TYPO; the stops are:\n"
                          "  namecompact: short path names\n",
                          0),
            0u)
      << run.err;
}

// Without --dir the tour's files go with its temporary folder, and it says so.
TEST(Qx, DemoWithoutAFolderSaysItsFilesAreGone) {
  QxRun run = qx("demo --only namecompact");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string said = "The files it showed are deleted with ";
  const size_t at = run.out.find(said);
  ASSERT_NE(at, std::string::npos) << run.out;
  // The folder's name is what stands between the sentence and the next semicolon. The sentence has
  // 37 characters: found at 100 with the semicolon at 160, the name starts at 137 and is 160 - 100
  // - 37 = 23 long.
  const std::string folder =
      run.out.substr(at + said.size(), run.out.find(';', at) - at - said.size());
  EXPECT_NE(run.out.find(folder + "/"), std::string::npos) << "a path it printed";
  // qx has ended by now, so the folder must be gone, as its output said.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
