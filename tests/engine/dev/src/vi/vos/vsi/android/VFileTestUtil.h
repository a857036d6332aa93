// Helpers for the file and log tests: scratch directories, text conversion
// and the capture of error texts reported by CVFile.
#ifndef TESSEL_TESTS_VSI_ANDROID_VFILETESTUTIL_H
#define TESSEL_TESTS_VSI_ANDROID_VFILETESTUTIL_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"
#include "vi/vos/vsi/android/VFileTesting.h"

namespace _mirvo_vi {
namespace testutil {

// UTF-8 text to CVString.
inline CVString U(const std::string& utf8) {
  return CVCMMap::Utf8ToUnicode(utf8.c_str(), static_cast<unsigned int>(utf8.size()));
}

// CVString to UTF-8 text.
inline std::string Utf8(const CVString& s) {
  if (s.IsEmpty()) return std::string();
  std::string out(static_cast<size_t>(s.GetLength()) * 3 + 1, '\0');
  int n = CVCMMap::UnicodeToUtf8(s, &out[0], static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// A fresh directory removed (with its contents) at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/tessel-vsi-XXXXXX";
    const char* made = mkdtemp(templ);
    path_ = made != nullptr ? made : "";
  }
  ~ScratchDir() {
    if (!path_.empty()) {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (std::system(cmd.c_str()) != 0) std::perror("rm");
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Collects the texts CVFile reports while the object lives.
class ErrorCapture {
 public:
  ErrorCapture() {
    Texts().clear();
    SetVFileErrorSinkForTesting(&Sink);
  }
  ~ErrorCapture() { SetVFileErrorSinkForTesting(nullptr); }
  const std::vector<std::string>& texts() const { return Texts(); }
  void clear() { Texts().clear(); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Sink(const CVString& text) { Texts().push_back(Utf8(text)); }
};

// Changes the working directory for the lifetime of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr) old_ = buf;
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
  }
  ~ScopedCwd() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir");
  }

 private:
  std::string old_;
};

}  // namespace testutil
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VSI_ANDROID_VFILETESTUTIL_H
