// CVFile: one open file of the platform's buffered stream library, plus
// static operations on paths (rename, remove, directories, listings, sizes,
// time stamps).
//
// Paths are UTF-16 and reach the platform as UTF-8 in fixed buffers of 512
// bytes (1,024 for GetDir): a path whose UTF-8 form, terminator and any
// appended '/' do not fit is refused with the operation's failure value.
// Problems are passed to CVException::SetLastError (module
// "vi/vos/vsi/VFile"); callers see only results.
// A CVFile owns its stream and closes it on destruction; thread-compatible
// (one thread at a time per object). The static operations are thread-safe.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VFILE_H
#define TESSEL_VI_VOS_VSI_ANDROID_VFILE_H

#include <cstdio>

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/VTime.h"

namespace _mirvo_vi {

/// Open flags: the low three bits choose the access, 0x1000 asks for
/// creation (read and write access only).
enum VFileOpenFlag {
  VFILE_MODE_READ = 0x0001,       // "rb": an existing file
  VFILE_MODE_WRITE = 0x0002,      // "r+b", with CREATE "w+b" (created or emptied)
  VFILE_MODE_READWRITE = 0x0004,  // as VFILE_MODE_WRITE
  VFILE_MODE_CREATE = 0x1000,
};

/// Origin of Seek, passed on unchanged to the stream library.
enum VFileSeekPosition {
  VFILE_SEEK_BEGIN = 0,
  VFILE_SEEK_CURRENT = 1,
  VFILE_SEEK_END = 2,
};

class VI_EXPORT CVFile {
 public:
  static constexpr unsigned long VFILE_MODE_READ = _mirvo_vi::VFILE_MODE_READ;
  static constexpr unsigned long VFILE_MODE_WRITE = _mirvo_vi::VFILE_MODE_WRITE;
  static constexpr unsigned long VFILE_MODE_READWRITE = _mirvo_vi::VFILE_MODE_READWRITE;
  static constexpr unsigned long VFILE_MODE_CREATE = _mirvo_vi::VFILE_MODE_CREATE;
  // The origins of Seek, also reachable through the class.
  using VFileSeekPosition = _mirvo_vi::VFileSeekPosition;
  static constexpr VFileSeekPosition VFILE_SEEK_BEGIN = _mirvo_vi::VFILE_SEEK_BEGIN;
  static constexpr VFileSeekPosition VFILE_SEEK_CURRENT = _mirvo_vi::VFILE_SEEK_CURRENT;
  static constexpr VFileSeekPosition VFILE_SEEK_END = _mirvo_vi::VFILE_SEEK_END;

  /// Closed.
  CVFile();
  /// Closes the file if one is open.
  virtual ~CVFile();

  /// Closes any open file, then opens `path` (backslashes taken as '/') in
  /// the mode `flags` selects. 1 on success (position at the start); 0 when
  /// the file cannot be opened or `flags & 7` is not one of the three
  /// accesses (nothing is opened then, so no file is truncated).
  int Open(const CVString& path, unsigned long flags);
  /// 1 while a file is open.
  int IsOpened();
  /// Closes the stream: its close result (0 = ok; non-zero when the final
  /// flush failed, the file is closed either way); 0 when none is open.
  int Close();
  /// Bytes read at the current position (fewer at the end of the file); 0
  /// when closed, for nCount 0 or a null buffer.
  unsigned long Read(void* pBuffer, unsigned long nCount);
  /// Bytes written at the current position; 0 when closed, for nCount 0 or a
  /// null buffer.
  unsigned long Write(const void* pBuffer, unsigned long nCount);
  /// Moves the position; the new position, -1 when closed or on failure.
  int Seek(int offset, VFileSeekPosition origin);
  /// Moves to the start: 0 (also when closed), -1 when the move fails.
  int SeekToBegin();
  /// Moves to the end: the new position (the length); 0 when closed.
  int SeekToEnd();
  /// The current position; 0 when closed.
  int GetPosition();
  /// The length (the position is kept); 0 when closed.
  int GetLength() const;
  /// 1 when buffered data was written out; 0 when closed or on failure.
  int Flush();
  /// Lengthens the file to `newLength` bytes with zero bytes (10,240-byte
  /// pieces). 0 when closed, when `newLength` is not above the length, when
  /// opened exactly VFILE_MODE_READ, or when a piece cannot be allocated or
  /// written (what was written stays). 1 when done.
  int SetLength(unsigned long newLength);

  /// Do nothing.
  static void InitFileSystem();
  static void UnInitFileSystem();
  /// 1 when the platform renamed `from` to `to`.
  static int Rename(const unsigned short* from, const unsigned short* to);
  /// 1 when the platform removed the file or empty directory.
  static int Remove(const unsigned short* path);
  /// Creates every missing directory along `path` (mode 0755). 1 on success
  /// (also when all exist); 0 for a null, empty or over-long path, when a
  /// component exists but is not a directory, or when creating one fails
  /// (directories already made stay).
  static int CreateDirectory(const unsigned short* path);
  /// 1 when anything exists at `path` (taken as given, no '\' conversion).
  static int IsFileExist(const unsigned short* path);
  /// 1 when `path` (backslashes taken as '/') is a directory.
  static int IsDirectoryExist(const unsigned short* path);
  /// Appends the bare names in `dir` (not "." and "..") to `names`, in the
  /// order the file system gives them. The count; 0 when `dir` is empty or
  /// longer than 511 units, `names` is not empty, or the directory cannot be
  /// opened.
  static int GetDir(const CVString& dir, CVArray<CVString, CVString&>& names);
  /// As above, keeping names that end with `extension` ('.' added when it
  /// does not start with one; byte-exact, case-sensitive). An empty `dir`
  /// lists "/", an empty `extension` keeps every name; 0 when `extension` is
  /// longer than 31 units.
  static int GetDir(const CVString& dir, const CVString& extension,
                    CVArray<CVString, CVString&>& names);
  /// The file's size from opening it for reading and moving to its end; -1
  /// when it cannot be opened.
  static long long FileSize(const unsigned short* path);
  /// The size the file system reports (low 32 bits); 0 when `path` cannot be
  /// examined.
  static int GetFileLength(const CVString& path);
  /// Status-change, modification and access times as local calendar times
  /// into the non-null arguments; 1, or 0 when `path` cannot be examined.
  static int GetTimeStamp(const CVString& path, tagVTime* pChangeTime, tagVTime* pModifyTime,
                          tagVTime* pAccessTime);
  /// The same three times as seconds since 1970 UTC; 0 and the outputs
  /// untouched when `path` cannot be examined.
  static int GetTimeStamp1970Seconds(const CVString& path, unsigned int& changeTime,
                                     unsigned int& modifyTime, unsigned int& accessTime);

 private:
  CVFile(const CVFile&) = delete;
  CVFile& operator=(const CVFile&) = delete;

  FILE* m_hHandle;        // the open stream, null when closed
  unsigned int m_nFlags;  // flags of the last successful Open; 0 when closed
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVFile) == 12, "CVFile: vtable pointer, handle, flags");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VFILE_H
