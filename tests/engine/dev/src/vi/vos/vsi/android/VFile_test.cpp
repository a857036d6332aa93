/*
 * Checks CVFile against the real file system, both as an object that holds one open file and
 * through its static calls that take a path. Tests that need files of their own build them in a
 * ScratchDir, so they do not depend on one another's leftovers. ErrorCapture collects the error
 * records logged while it lives, and many tests compare that list exactly, which makes the wording
 * and number of records part of what is pinned. Failure values differ between calls, 0 for some
 * and -1 for others. The time stamp tests change the process's TZ and put it back at their end.
 */
#include "vi/vos/vsi/android/VFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "VFileTestUtil.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

using testutil::ErrorCapture;
using testutil::Exists;
using testutil::IsDir;
using testutil::ReadFile;
using testutil::ScratchDir;
using testutil::U;
using testutil::Utf8;
using testutil::WriteFile;

using Names = CVArray<CVString, CVString&>;
using Texts = std::vector<std::string>;

// Directory entries come in no fixed order, so names are turned into UTF-8 and sorted by byte
// before they are compared with a literal list.
std::vector<std::string> Sorted(const Names& names) {
  std::vector<std::string> out;
  for (int i = 0; i < names.GetSize(); ++i) out.push_back(Utf8(names[i]));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CVFileTest, ClosedObject) {
  CVFile f;
  ErrorCapture errors;
  char buf[4];
  EXPECT_EQ(f.IsOpened(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.Write(buf, 4), 0u);
  // Seek fails with -1 because 0 is a valid position. The calls below return 0 on a closed object,
  // which SeekToBegin, GetPosition and GetLength can also return for an open one, so only IsOpened
  // settles the state.
  EXPECT_EQ(f.Seek(0, VFILE_SEEK_BEGIN), -1);
  EXPECT_EQ(f.SeekToBegin(), 0);
  EXPECT_EQ(f.SeekToEnd(), 0);
  EXPECT_EQ(f.GetPosition(), 0);
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_EQ(f.Flush(), 0);
  EXPECT_TRUE(errors.texts().empty());  // no record for a missing file
  // Unlike the calls above, SetLength logs when no file is open, so the list goes from empty to
  // exactly one record.
  EXPECT_EQ(f.SetLength(10), 0);
  EXPECT_EQ(errors.texts(), Texts({"m_hHandle is null"}));
}

TEST(CVFileTest, CreateFlagMakesMissingFile) {
  ScratchDir dir;
  CVFile f;
  ASSERT_EQ(f.Open(U(dir / "new.bin"), VFILE_MODE_READWRITE | VFILE_MODE_CREATE), 1);
  EXPECT_EQ(f.IsOpened(), 1);
  EXPECT_EQ(f.GetLength(), 0);
  // Close returns 0 here just as it does on an object that was never opened; the change in
  // IsOpened is what shows that it worked.
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.IsOpened(), 0);
  EXPECT_TRUE(Exists(dir / "new.bin"));
}

TEST(CVFileTest, MissingFileWithoutCreateFails) {
  ScratchDir dir;
  // The last case pairs the create flag with read access: creation needs write access, so it fails
  // like a plain read of a missing file.
  const struct {
    unsigned long flags;
  } cases[] = {{VFILE_MODE_READWRITE}, {VFILE_MODE_WRITE}, {VFILE_MODE_READ},
               {VFILE_MODE_READ | VFILE_MODE_CREATE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A fresh capture per case, so each set of flags must produce its own two records: the
    // message, then the path.
    ErrorCapture errors;
    CVFile f;
    const std::string path = dir / "missing.bin";
    EXPECT_EQ(f.Open(U(path), c.flags), 0);
    EXPECT_EQ(f.IsOpened(), 0);
    EXPECT_EQ(errors.texts(), Texts({"m_hHandle is invalid", path}));
    EXPECT_FALSE(Exists(path));
  }
}

TEST(CVFileTest, WriteKeepsAndCreateTruncates) {
  ScratchDir dir;
  const std::string path = dir / "keep.bin";
  WriteFile(path, "hello world");
  CVFile f;
  // Write access without the create flag keeps the old bytes and starts at position 0, so one byte
  // turns "hello world" into "Jello world" and the length stays 11.
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_WRITE), 1);
  EXPECT_EQ(f.GetLength(), 11);
  EXPECT_EQ(f.Write("J", 1), 1u);
  f.Close();
  EXPECT_EQ(ReadFile(path), "Jello world");
  // Adding the create flag to the same access empties the existing file at Open, before anything
  // is written.
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_WRITE | VFILE_MODE_CREATE), 1);
  EXPECT_EQ(f.GetLength(), 0);
  f.Close();
  EXPECT_EQ(ReadFile(path), "");
}

TEST(CVFileTest, InvalidAccessNeverOpensOrTruncates) {
  ScratchDir dir;
  const std::string path = dir / "precious.bin";
  WriteFile(path, "keep me");
  // These values are refused before the path is touched: one record, no path record after it, and
  // the content unchanged.
  const unsigned long cases[] = {0x0, 0x3, 0x5, 0x6, 0x7, 0x1000, 0x1003, 0x1007};
  for (unsigned long flags : cases) {
    SCOPED_TRACE(flags);
    CVFile f;
    // A valid Open first gives the refused one something to close. A failed Open therefore leaves
    // the object closed, not still attached to its earlier file.
    ASSERT_EQ(f.Open(U(path), VFILE_MODE_READ), 1);
    ErrorCapture errors;
    EXPECT_EQ(f.Open(U(path), flags), 0);
    EXPECT_EQ(f.IsOpened(), 0);  // the earlier file was closed first
    EXPECT_EQ(errors.texts(), Texts({"invalid share mode"}));
    EXPECT_EQ(ReadFile(path), "keep me");
  }
  CVFile f;
  // The same refusal on a missing path must not leave a new file behind.
  EXPECT_EQ(f.Open(U(dir / "never.bin"), 0x1000), 0);
  EXPECT_FALSE(Exists(dir / "never.bin"));
}

TEST(CVFileTest, ReadIsShortAtEnd) {
  ScratchDir dir;
  const std::string path = dir / "forty.bin";
  WriteFile(path, std::string(40, 'x'));
  CVFile f;
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_READ), 1);
  char buf[100];
  // Asking for 100 bytes of a 40-byte file returns 40, and the next call 0. A short count means
  // the end of the file, not an error.
  EXPECT_EQ(f.Read(buf, 100), 40u);
  EXPECT_EQ(f.Read(buf, 100), 0u);
  EXPECT_EQ(f.Read(buf, 0), 0u);
  ErrorCapture errors;
  // A null buffer with a nonzero size returns 0 and logs, in both directions. The list is compared
  // before the read-only write below, so this test does not settle whether that write logs.
  EXPECT_EQ(f.Read(nullptr, 5), 0u);
  EXPECT_EQ(f.Write(nullptr, 5), 0u);
  EXPECT_EQ(errors.texts(), Texts({"pBuffer is null", "pBuffer is null"}));
  // A read-only stream writes nothing.
  EXPECT_EQ(f.Write("abc", 3), 0u);
}

TEST(CVFileTest, PositionsAndLength) {
  ScratchDir dir;
  CVFile f;
  ASSERT_EQ(f.Open(U(dir / "pos.bin"), VFILE_MODE_READWRITE | VFILE_MODE_CREATE), 1);
  EXPECT_EQ(f.Write("0123456789", 10), 10u);
  EXPECT_EQ(f.GetPosition(), 10);
  // Seek returns the new absolute position, not the distance moved.
  EXPECT_EQ(f.Seek(3, VFILE_SEEK_BEGIN), 3);
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.GetPosition(), 3);  // GetLength keeps the position
  // Counted from 3, two forward is 5; one before the end of ten bytes is 9.
  EXPECT_EQ(f.Seek(2, VFILE_SEEK_CURRENT), 5);
  EXPECT_EQ(f.Seek(-1, VFILE_SEEK_END), 9);
  // A target before the start of the file is refused with -1.
  EXPECT_EQ(f.Seek(-100, VFILE_SEEK_BEGIN), -1);
  // The origins are also spelt through the class.
  EXPECT_EQ(f.Seek(-2, CVFile::VFILE_SEEK_END), 8);
  // The seek above left the position at 10 - 2 = 8, so one step forward gives 9.
  EXPECT_EQ(f.Seek(1, CVFile::VFILE_SEEK_CURRENT), 9);
  EXPECT_EQ(f.Seek(4, CVFile::VFILE_SEEK_BEGIN), 4);
  // SeekToEnd returns the end position, which equals the length, here 10.
  EXPECT_EQ(f.SeekToEnd(), 10);
  EXPECT_EQ(f.SeekToBegin(), 0);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "012");
  EXPECT_EQ(f.Flush(), 1);
}

TEST(CVFileTest, BackslashesInOpenPath) {
  ScratchDir dir;
  WriteFile(dir / "b.txt", "b");
  // On Linux a backslash is an ordinary character in a file name, so this path opens only if Open
  // turns it into a slash.
  std::string windowsy = dir.path() + "\\b.txt";
  CVFile f;
  EXPECT_EQ(f.Open(U(windowsy), VFILE_MODE_READ), 1);
}

TEST(CVFileTest, SetLengthAppendsZeros) {
  ScratchDir dir;
  const std::string path = dir / "grow.bin";
  WriteFile(path, "abcde");
  CVFile f;
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_READWRITE), 1);
  ErrorCapture errors;
  // Growing from 5 to 15,000 adds 14,995 bytes, more than one 10,240-byte piece, so the join
  // between pieces is covered too.
  EXPECT_EQ(f.SetLength(15000), 1);
  EXPECT_EQ(f.GetLength(), 15000);
  EXPECT_TRUE(errors.texts().empty());
  // SetLength only grows a file: the present length is refused like a smaller one, with the same
  // message.
  EXPECT_EQ(f.SetLength(15000), 0);
  EXPECT_EQ(f.SetLength(10), 0);
  EXPECT_EQ(errors.texts(),
            Texts({"dwNewLen is less than GetLength()", "dwNewLen is less than GetLength()"}));
  f.Close();
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 15000u);
  EXPECT_EQ(bytes.substr(0, 5), "abcde");
  // The search starts at offset 5, past the original text, and finds no byte other than zero up to
  // the end.
  EXPECT_EQ(bytes.find_first_not_of('\0', 5), std::string::npos);
}

TEST(CVFileTest, SetLengthRefusesReadOnly) {
  ScratchDir dir;
  const std::string path = dir / "ro.bin";
  WriteFile(path, "abc");
  CVFile f;
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_READ), 1);
  ErrorCapture errors;
  // 100 is more than the 3 bytes present, so the refusal comes from the access mode and not from
  // the length.
  EXPECT_EQ(f.SetLength(100), 0);
  EXPECT_EQ(errors.texts(), Texts({"file is only read"}));
  // Not more than 2 GiB.
  CVFile g;
  ASSERT_EQ(g.Open(U(path), VFILE_MODE_READWRITE), 1);
  // 0x80000000 is 2,147,483,648, one more than a signed 32-bit integer can hold. The refusal comes
  // before any growth, so the length stays 3.
  EXPECT_EQ(g.SetLength(0x80000000ul), 0);
  EXPECT_EQ(g.GetLength(), 3);
}

TEST(CVFileTest, SetLengthStopsWhenAPieceCannotBeAllocated) {
  ScratchDir dir;
  const std::string path = dir / "partial.bin";
  WriteFile(path, "abcde");
  CVFile f;
  ASSERT_EQ(f.Open(U(path), VFILE_MODE_READWRITE), 1);
  ErrorCapture errors;
  {
    // First piece (10,240 bytes) is written, the second allocation fails.
    CVMemFailureScopeForTesting fail(2);
    // 24,995 bytes are needed, in pieces of 10,240, 10,240 and 4,515, so a failure at the second
    // allocation stops the growth midway.
    EXPECT_EQ(f.SetLength(25000), 0);
  }
  EXPECT_EQ(errors.texts(), Texts({"cannot allocate"}));
  // A failed SetLength does not undo the pieces already written: the file stays at 10,245 bytes,
  // and a caller that gets 0 cannot assume the old length.
  EXPECT_EQ(f.GetLength(), 5 + 10240);
}

TEST(CVFileTest, OverlongPathsAreRefused) {
  ErrorCapture errors;
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"600 ASCII bytes", std::string(600, 'a')},
      {"512 ASCII bytes, no room for the terminator", std::string(512, 'a')},
      {"180 three-byte characters", [] {
         std::string s;
         // Three bytes per character make 540 bytes from only 180 UTF-16 units, so the limit is
         // shown to apply to the converted UTF-8 text.
         for (int i = 0; i < 180; ++i) s += "\xE4\xB8\xAD";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CVString path = U(c.path);
    CVFile f;
    // Cleared for each case so that the two records counted below come from this Open alone. The
    // static calls after it are checked by return value only.
    errors.clear();
    EXPECT_EQ(f.Open(path, VFILE_MODE_READWRITE | VFILE_MODE_CREATE), 0);
    EXPECT_EQ(errors.texts().size(), 2u);
    EXPECT_EQ(CVFile::IsFileExist(path), 0);
    EXPECT_EQ(CVFile::IsDirectoryExist(path), 0);
    EXPECT_EQ(CVFile::CreateDirectory(path), 0);
    EXPECT_EQ(CVFile::FileSize(path), -1);
    EXPECT_EQ(CVFile::GetFileLength(path), 0);
    EXPECT_EQ(CVFile::Remove(path), 0);
    EXPECT_EQ(CVFile::Rename(path, path), 0);
    tagVTime t;
    EXPECT_EQ(CVFile::GetTimeStamp(path, &t, &t, &t), 0);
    Names names;
    EXPECT_EQ(CVFile::GetDir(path, names), 0);
  }
}

TEST(CVFileTest, DirectoryListingFitsItsLargerBuffer) {
  // 400 three-byte characters are 1,200 bytes: too long even for a listing.
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "\xE4\xB8\xAD";
  ErrorCapture errors;
  Names names;
  // 400 units are under the 511 that GetDir accepts for a directory, so it is the 1,200 converted
  // bytes that get this path refused.
  EXPECT_EQ(CVFile::GetDir(U(deep), names), 0);
  EXPECT_EQ(CVFile::GetDir(U(deep), U("txt"), names), 0);
  EXPECT_EQ(errors.texts(), Texts({"params illegal", "params illegal"}));
  // 300 such characters (901 bytes with the leading '/') fit the listing
  // buffer: that directory is merely missing.
  std::string fits = "/";
  for (int i = 0; i < 300; ++i) fits += "\xE4\xB8\xAD";
  // GetDir returns 0 for a refused path and for a missing directory alike; only the error list,
  // empty in the second case, tells them apart.
  errors.clear();
  EXPECT_EQ(CVFile::GetDir(U(fits), names), 0);
  EXPECT_TRUE(errors.texts().empty());
}

TEST(CVFileTest, GetDirListsEverythingOrByExtension) {
  ScratchDir dir;
  WriteFile(dir / "x.txt", "x");
  WriteFile(dir / "y.TXT", "y");
  ASSERT_EQ(mkdir((dir / "z").c_str(), 0755), 0);
  {
    Names names;
    // The count includes the subdirectory "z" but not the "." and ".." entries.
    EXPECT_EQ(CVFile::GetDir(U(dir.path()), names), 3);
    EXPECT_EQ(Sorted(names), Texts({"x.txt", "y.TXT", "z"}));
  }
  // The extension may be given with or without its dot, and case matters: "y.TXT" does not match.
  for (const char* ext : {"txt", ".txt"}) {
    SCOPED_TRACE(ext);
    Names names;
    EXPECT_EQ(CVFile::GetDir(U(dir.path() + "/"), U(ext), names), 1);
    EXPECT_EQ(Sorted(names), Texts({"x.txt"}));
  }
  {
    Names names;
    // An empty extension switches the filter off, so all three entries are back.
    EXPECT_EQ(CVFile::GetDir(U(dir.path()), CVString(), names), 3);
  }
  {
    // A name must be at least as long as the dotted extension.
    WriteFile(dir / "txt", "t");
    // The new file "txt" has 3 characters against 4 in ".txt", so it cannot match and the count
    // stays 1.
    Names names;
    EXPECT_EQ(CVFile::GetDir(U(dir.path()), U("txt"), names), 1);
  }
  {
    Names names;
    std::string windowsy = dir.path();
    for (char& c : windowsy) c = c == '/' ? '\\' : c;
    // Every separator is now a backslash, and the listing still works. It finds 4 entries because
    // the file "txt" has joined the first three.
    EXPECT_EQ(CVFile::GetDir(U(windowsy), names), 4);
  }
}

TEST(CVFileTest, GetDirUtf8Names) {
  ScratchDir dir;
  WriteFile(dir / "\xE4\xB8\xAD.txt", "z");
  Names names;
  EXPECT_EQ(CVFile::GetDir(U(dir.path()), U("txt"), names), 1);
  ASSERT_EQ(names.GetSize(), 1);
  // Lengths count UTF-16 units: one for the Chinese character and four for ".txt" make 5, where
  // the UTF-8 name has 7 bytes.
  EXPECT_EQ(names[0].GetLength(), 5);
  EXPECT_EQ(names[0].GetAt(0), 0x4E2D);
}

TEST(CVFileTest, GetDirRefusesIllegalParameters) {
  ScratchDir dir;
  WriteFile(dir / "a", "a");
  ErrorCapture errors;
  Names filled;
  CVString keep("kept");
  // The output array must come in empty. One that already holds a name is refused and its content
  // left as it was.
  filled.Add(keep);
  EXPECT_EQ(CVFile::GetDir(U(dir.path()), filled), 0);
  EXPECT_EQ(CVFile::GetDir(U(dir.path()), U("txt"), filled), 0);
  ASSERT_EQ(filled.GetSize(), 1);
  EXPECT_EQ(Utf8(filled[0]), "kept");
  Names names;
  // Without an extension argument an empty directory is illegal; the form with an extension
  // accepts it, as GetDirWithEmptyDirListsRoot shows.
  EXPECT_EQ(CVFile::GetDir(CVString(), names), 0);
  EXPECT_EQ(CVFile::GetDir(U(std::string(512, 'd')), names), 0);
  EXPECT_EQ(CVFile::GetDir(U(dir.path()), U(std::string(32, 'e')), names), 0);
  // One record per refused call: two for the filled array, then the empty directory, the 512-unit
  // directory and the 32-unit extension.
  EXPECT_EQ(errors.texts(), Texts(5, "params illegal"));
  // 511 and 31 units are still legal.
  errors.clear();
  EXPECT_EQ(CVFile::GetDir(U(std::string(511, 'd')), names), 0);  // missing
  EXPECT_EQ(CVFile::GetDir(U(dir.path()), U(std::string(31, 'e')), names), 0);
  EXPECT_TRUE(errors.texts().empty());
  // A missing directory yields 0 without a record, unlike an illegal parameter.
  EXPECT_EQ(CVFile::GetDir(U(dir / "missing"), names), 0);
  EXPECT_TRUE(errors.texts().empty());
}

TEST(CVFileTest, GetDirWithEmptyDirListsRoot) {
  Names names;
  // An extension that nothing is expected to match still must not give a negative result.
  EXPECT_GT(CVFile::GetDir(CVString(), U("zzz-no-such-extension"), names), -1);
  Names all;
  EXPECT_GT(CVFile::GetDir(CVString(), CVString(), all), 0);
  // Finding "tmp" shows that the listing is that of "/", so the test needs a system with a /tmp
  // directory.
  bool sawTmp = false;
  for (int i = 0; i < all.GetSize(); ++i) sawTmp = sawTmp || Utf8(all[i]) == "tmp";
  EXPECT_TRUE(sawTmp);
}

TEST(CVFileTest, CreateDirectoryNested) {
  ScratchDir dir;
  // The first paths are relative; changing the working directory makes them land inside the
  // scratch directory.
  testutil::ScopedCwd cwd(dir.path());
  EXPECT_EQ(CVFile::CreateDirectory(U("top\\mid\\leaf")), 1);
  EXPECT_TRUE(IsDir(dir / "top/mid/leaf"));
  // Existing path: nothing to do, success.
  EXPECT_EQ(CVFile::CreateDirectory(U("top/mid/leaf/")), 1);
  // Absolute path with one existing prefix.
  EXPECT_EQ(CVFile::CreateDirectory(U(dir / "top/second/third")), 1);
  // "top" was there already, so only the two levels below it had to be made.
  EXPECT_TRUE(IsDir(dir / "top/second/third"));
}

TEST(CVFileTest, CreateDirectoryRefusals) {
  ScratchDir dir;
  WriteFile(dir / "file", "f");
  EXPECT_EQ(CVFile::CreateDirectory(nullptr), 0);
  const unsigned short empty[] = {0};
  EXPECT_EQ(CVFile::CreateDirectory(empty), 0);
  EXPECT_EQ(CVFile::CreateDirectory(U(dir / std::string(513, 'x'))), 0);
  // A file in the way fails before anything is created.
  EXPECT_EQ(CVFile::CreateDirectory(U(dir / "file")), 0);
  // A regular file in the middle of the path cannot serve as a parent, so the levels below it are
  // not attempted.
  EXPECT_EQ(CVFile::CreateDirectory(U(dir / "file/sub/deeper")), 0);
  EXPECT_FALSE(Exists(dir / "file/sub"));
  // A directory that cannot be created fails, leaving what was made.
  EXPECT_EQ(CVFile::CreateDirectory(U("/proc/tessel-no-such-dir/a")), 0);
  // Root ignores permission bits, so a 0555 directory would not stop it; this part runs only for
  // other users.
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
    EXPECT_EQ(CVFile::CreateDirectory(U(dir / "locked/a/b")), 0);
    EXPECT_FALSE(Exists(dir / "locked/a"));
  }
}

// A prefix that cannot be examined must not pass for an existing directory:
// 1 from CreateDirectory always means IsDirectoryExist holds afterwards.
TEST(CVFileTest, CreateDirectoryFailsWherePrefixesCannotBeExamined) {
  ScratchDir dir;
  // The link points to itself, so resolving it fails with ELOOP instead of reporting a missing
  // entry. Treating only "not found" as absent would take such a path for an existing one.
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"component longer than the file system allows", dir / std::string(300, 'n') + "/leaf"},
      {"symbolic-link loop as a parent", dir / "loop/leaf"},
      {"symbolic-link loop as the path itself", dir / "loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CVFile::CreateDirectory(U(c.path)), 0);
    EXPECT_EQ(CVFile::IsDirectoryExist(U(c.path)), 0);
  }
}

// A parent without search permission. Root passes every permission check, so
// as root the call runs in a child that has become the unprivileged user.
TEST(CVFileTest, CreateDirectoryFailsUnderParentWithoutSearchPermission) {
  ScratchDir dir;
  // The child below runs as another user and must be able to pass through the scratch directory;
  // otherwise it would fail there and never reach "sealed".
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "sealed").c_str(), 0644), 0);  // readable, not searchable
  const std::string path = dir / "sealed/mid/leaf";
  // Packs both answers into one small number that fits an exit status: 2 means only
  // CreateDirectory claimed success, 1 only IsDirectoryExist, 3 both.
  const auto attempt = [&path] {
    const int created = CVFile::CreateDirectory(U(path));
    const int present = CVFile::IsDirectoryExist(U(path));
    return created * 2 + present;  // 0 when both report failure
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), 0);
    return;
  }
  // Giving up root cannot be undone, so it happens in a child and the parent stays root for the
  // remaining checks and tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since after setuid the process no longer has the right to change it.
    // Exit status 100 lies outside the 0 to 3 that attempt can return.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // _exit skips destructors and exit handlers, which belong to the parent's copy of the test.
    _exit(attempt());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not become uid 65534";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 * CreateDirectory + IsDirectoryExist";
  EXPECT_FALSE(Exists(dir / "sealed/mid"));
}

TEST(CVFileTest, ExistenceTests) {
  ScratchDir dir;
  WriteFile(dir / "f", "f");
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
  WriteFile(dir / "d/inner", "i");
  // IsFileExist also answers 1 for a directory, so it means "something is there". It takes
  // backslashes literally and finds nothing, while IsDirectoryExist converts them; "inner" still
  // gives 0 there because it is a plain file.
  const struct {
    std::string path;
    int file, directory;
  } cases[] = {
      {dir / "f", 1, 0},
      {dir / "d", 1, 1},
      {dir / "d/", 1, 1},
      {dir / "missing", 0, 0},
      // Backslashes count only for the directory test.
      {dir.path() + "\\d", 0, 1},
      {dir.path() + "\\d\\inner", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CVFile::IsFileExist(U(c.path)), c.file);
    EXPECT_EQ(CVFile::IsDirectoryExist(U(c.path)), c.directory);
  }
  const unsigned short empty[] = {0};
  EXPECT_EQ(CVFile::IsFileExist(nullptr), 0);
  EXPECT_EQ(CVFile::IsFileExist(empty), 0);
  EXPECT_EQ(CVFile::IsDirectoryExist(nullptr), 0);
  EXPECT_EQ(CVFile::IsDirectoryExist(empty), 0);
}

TEST(CVFileTest, RenameAndRemove) {
  ScratchDir dir;
  WriteFile(dir / "a", "a");
  EXPECT_EQ(CVFile::Rename(U(dir / "a"), U(dir / "b")), 1);
  EXPECT_FALSE(Exists(dir / "a"));
  EXPECT_EQ(ReadFile(dir / "b"), "a");
  // The source has already been moved away, so a second rename from it fails.
  EXPECT_EQ(CVFile::Rename(U(dir / "a"), U(dir / "c")), 0);
  EXPECT_EQ(CVFile::Remove(U(dir / "b")), 1);
  EXPECT_EQ(CVFile::Remove(U(dir / "b")), 0);
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
  EXPECT_EQ(CVFile::Remove(U(dir / "d")), 1);  // an empty directory
  EXPECT_EQ(CVFile::Rename(nullptr, U(dir / "x")), 0);
  EXPECT_EQ(CVFile::Remove(nullptr), 0);
}

TEST(CVFileTest, Sizes) {
  ScratchDir dir;
  WriteFile(dir / "seven", "1234567");
  EXPECT_EQ(CVFile::FileSize(U(dir / "seven")), 7);
  EXPECT_EQ(CVFile::GetFileLength(U(dir / "seven")), 7);
  EXPECT_EQ(CVFile::FileSize(U(dir / "missing")), -1);
  // GetFileLength gives 0 for a missing file, the same as for an empty one; FileSize gives -1 and
  // keeps the two apart.
  EXPECT_EQ(CVFile::GetFileLength(U(dir / "missing")), 0);
  EXPECT_EQ(CVFile::FileSize(nullptr), -1);
  CVFile::InitFileSystem();
  CVFile::UnInitFileSystem();
}

TEST(CVFileTest, TimeStamps) {
  ScratchDir dir;
  const std::string path = dir / "stamped";
  WriteFile(path, "s");
  // 2024-03-05 07:08:09 and 2001-02-03 04:05:06 UTC.
  struct timespec times[2] = {{981173106, 0}, {1709622489, 0}};  // access, modification
  // Only access and modification times can be set this way; the system sets the change time to the
  // present, hence the lower bounds on it below.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const char* oldTz = getenv("TZ");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  std::string saved = oldTz != nullptr ? oldTz : "";
  // The expected hours are in UTC, so the zone is fixed for the calls below; tzset makes the C
  // library take up the change.
  setenv("TZ", "UTC0", 1);
  tzset();

  tagVTime change, modify, access;
  // The outputs are ordered change, modification, access, whereas the array given to utimensat
  // starts with access. Two dates far apart expose a mix-up.
  ASSERT_EQ(CVFile::GetTimeStamp(U(path), &change, &modify, &access), 1);
  EXPECT_EQ(modify.year, 2024u);
  EXPECT_EQ(modify.month, 3u);
  EXPECT_EQ(modify.day, 5u);
  EXPECT_EQ(modify.hour, 7u);
  EXPECT_EQ(modify.minute, 8u);
  EXPECT_EQ(modify.second, 9u);
  EXPECT_EQ(access.year, 2001u);
  EXPECT_EQ(access.second, 6u);
  EXPECT_GE(change.year, 2024u);  // set just now
  // An output that is not wanted may be null and is skipped.
  EXPECT_EQ(CVFile::GetTimeStamp(U(path), nullptr, &modify, nullptr), 1);

  unsigned int c = 1, m = 2, a = 3;
  ASSERT_EQ(CVFile::GetTimeStamp1970Seconds(U(path), c, m, a), 1);
  EXPECT_EQ(m, 1709622489u);
  EXPECT_EQ(a, 981173106u);
  EXPECT_GE(c, 1709622489u);

  // Distinct starting values show that a failed call writes to none of its outputs.
  unsigned int c2 = 1, m2 = 2, a2 = 3;
  EXPECT_EQ(CVFile::GetTimeStamp1970Seconds(U(dir / "missing"), c2, m2, a2), 0);
  EXPECT_EQ(c2, 1u);
  EXPECT_EQ(m2, 2u);
  EXPECT_EQ(a2, 3u);
  tagVTime untouched;
  untouched.year = 7;
  EXPECT_EQ(CVFile::GetTimeStamp(U(dir / "missing"), &untouched, nullptr, nullptr), 0);
  EXPECT_EQ(untouched.year, 7u);

  // An unset TZ is not the same as an empty one, so the two cases are restored differently.
  if (oldTz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Files past 2 GiB and time stamps past 2038 must be visible to the 32-bit
// build as well: the stat-based calls report them (sizes as their low 32
// bits), FileSize the whole 64-bit size.
TEST(CVFileTest, LargeFilesAndLateTimeStamps) {
  ScratchDir dir;
  const std::string big = dir / "sparse-3GiB";
  const long long bigSize = 3LL << 30;
  WriteFile(big, "head");
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(bigSize)), 0);  // sparse: no blocks
  const std::string late = dir / "late";
  WriteFile(late, "l");
  ASSERT_EQ(mkdir((dir / "late-dir").c_str(), 0755), 0);
  // 3,000,000,000 is past the signed 32-bit limit of 2,147,483,647 but still fits an unsigned int,
  // as the seconds checks below need.
  const time_t stamp = static_cast<time_t>(3000000000LL);  // 2065-01-24 05:20:00 UTC
  struct timespec times[2] = {{stamp, 0}, {stamp, 0}};     // access, modification
  ASSERT_EQ(utimensat(AT_FDCWD, late.c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "late-dir").c_str(), times, 0), 0);

  EXPECT_EQ(CVFile::IsFileExist(U(big)), 1);
  EXPECT_EQ(CVFile::FileSize(U(big)), bigSize);
  // The low 32 bits of 3,221,225,472 read as a signed int are 3,221,225,472 - 4,294,967,296 =
  // -1,073,741,824, so callers can see a negative length for a large file.
  EXPECT_EQ(CVFile::GetFileLength(U(big)), static_cast<int>(bigSize - (1LL << 32)));
  CVFile file;
  ASSERT_EQ(file.Open(U(big), VFILE_MODE_READ), 1);
  char head[4] = {};
  EXPECT_EQ(file.Read(head, sizeof head), 4u);
  EXPECT_EQ(std::string(head, 4), "head");

  const char* oldTz = getenv("TZ");
  const std::string saved = oldTz != nullptr ? oldTz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  // A file and a directory carry the same late stamp, so both existence tests and both time calls
  // meet it on either kind.
  for (const std::string& path : {late, dir / "late-dir"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CVFile::IsFileExist(U(path)), 1);
    EXPECT_EQ(CVFile::IsDirectoryExist(U(path)), path == late ? 0 : 1);
    tagVTime modify, access;
    ASSERT_EQ(CVFile::GetTimeStamp(U(path), nullptr, &modify, &access), 1);
    EXPECT_EQ(modify.year, 2065u);
    EXPECT_EQ(modify.month, 1u);
    EXPECT_EQ(modify.day, 24u);
    EXPECT_EQ(modify.hour, 5u);
    EXPECT_EQ(modify.minute, 20u);
    EXPECT_EQ(access.year, 2065u);
    unsigned int c = 0, m = 0, a = 0;
    ASSERT_EQ(CVFile::GetTimeStamp1970Seconds(U(path), c, m, a), 1);
    EXPECT_EQ(m, 3000000000u);
    EXPECT_EQ(a, 3000000000u);
  }
  if (oldTz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace _mirvo_vi
