// The DOS services of the platform: drives, paths, 8.3 names, directory searches, files
// and devices over the host file system. The system's code calls only these; every
// call reports failure with a DOS error code and never throws.
//
// Paths are DOS text in code page 437: "C:\DIR\FILE.EXT", "..\X", "FILE" (relative to
// the current drive and directory), drive letters and names in any case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// DOS error codes.
enum Error : int {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,  // attempt to remove the current directory
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kDriveNotReady = 21,
  kWriteFault = 29,
  kReadFault = 30,
  kSharingViolation = 32,
  kDiskFull = 39,
  kFileExists = 80,
  kCannotMake = 82,
};

// Attribute bits.
enum : uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolumeId = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
  kAnyFile = 0x3F,
  // A search flag, not an attribute: a walk that takes every entry (its mask holds hidden,
  // system and directory) and needs none of the stored bits skips reading them, one
  // system call less per entry. Its records then carry what the host alone gives:
  // read-only from the permissions, directory, hidden for dot names, system for special
  // files, archive for plain files. Ignored with any other mask.
  kNoStoredAttributes = 0x80,
};

// --- Drives -----------------------------------------------------------------------------

int CurrentDrive();              // 0 = A:, 2 = C:
int SetCurrentDrive(int drive);  // kInvalidDrive for an unmapped letter
bool DriveMapped(int drive);
// IOCTL 4408h: 0 removable, 1 fixed, 0Fh invalid drive. drive: 1 = A:, 0 = current.
int IoctlRemovable(int drive);
// Free and total bytes for the user; -1 for an invalid drive. drive: 1 = A:, 0 = current.
int64_t DiskFree(int drive);
int64_t DiskSize(int drive);
// Free bytes for the user on the file system holding a path (a directory or a file; for a
// name that does not exist yet, its directory): a directory inside a mount answers for
// the mount, not for its drive's root. -1 when the directory part does not exist.
int64_t DiskFreeAt(std::string_view path);
// Writes everything cached for the file system holding a path to its disk (once per
// batch of files, not once per file). kWriteFault when the disk reports an error.
int SyncFileSystem(std::string_view path);

// --- Directories and paths --------------------------------------------------------------

// Current directory of a drive (1 = A:, 0 = current) without drive or leading backslash,
// upper case, as DOS function 47h returns it: "" at the root, "WORK\SRC" below.
int GetCurDir(int drive, std::string& dir);
int ChDir(std::string_view path);  // also changes the drive's directory, not the current drive
int MkDir(std::string_view path);
int RmDir(std::string_view path);
// The full DOS path of a path: drive, root, "." and ".." resolved, upper case, names as
// the directory listing shows them ("C:\WORK\MY3F0A~1.DOC"). kPathNotFound when the
// directory part does not exist; the last part need not exist.
int FullPath(std::string_view path, std::string& full);

// --- Directory search -------------------------------------------------------------------

struct SearchState;  // opaque, one per search: searches nest freely

struct SearchRec {
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date << 16 | DOS time
  uint64_t size = 0;
  std::string name;   // 8.3 name or alias, upper case
  bool link = false;  // a symbolic link on the host (walks must not follow it)
  std::shared_ptr<SearchState> state;
};

// DOS wildcards (* and ?) in the last part; attr selects hidden, system and directory
// entries in addition to normal files, as DOS does (kVolumeId alone finds nothing).
// kFileNotFound / kNoMoreFiles when nothing matches, kPathNotFound for a bad directory.
int FindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec);
int FindNext(SearchRec& rec);  // kNoMoreFiles at the end
void FindClose(SearchRec& rec);

// --- Files ------------------------------------------------------------------------------

using Handle = int;
constexpr Handle kNoHandle = -1;
enum OpenMode : int { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum Whence : int { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// Open never blocks: a FIFO, socket, device or directory opened for reading fails with
// kAccessDenied at once. The names NUL, CON, PRN and LPT1 (any directory, any extension)
// open the devices.
int Open(std::string_view path, int mode, Handle& handle);
int Create(std::string_view path, uint8_t attr, Handle& handle);     // truncates
int CreateNew(std::string_view path, uint8_t attr, Handle& handle);  // kFileExists if there
int Read(Handle handle, void* buffer, size_t count, size_t& done);
int Write(Handle handle, const void* buffer, size_t count, size_t& done);
int Seek(Handle handle, int64_t offset, int whence, int64_t& position);
int Close(Handle handle);
// The offset of the first byte at or after `offset` that holds data: the holes of a sparse
// file read as zero bytes without being stored, and a reader may step over them. The end
// of the file when only a hole follows; `offset` itself where the file system cannot tell
// (every byte counts as data then). Moves the file position.
int NextData(Handle handle, int64_t offset, int64_t& position);
// The size and stamp of an open file are looked at once and kept while nothing changes
// the file through this handle (a writer elsewhere is not seen until it is opened again).
int FileSize(Handle handle, uint64_t& size);
int GetFileTime(Handle handle, uint32_t& packed);
int SetFileTime(Handle handle, uint32_t packed);  // applied when the handle closes
// Copy up to `count` bytes from the current positions (copy_file_range where possible);
// `done` is short only at the end of the source. The holes of a sparse file stay holes
// (they count in `done` as the zeros they read as).
int CopyData(Handle from, Handle to, uint64_t count, uint64_t& done);
// Gives the file of `to` the exact modification time of the file of `from`, so a copy
// shows its source's DOS stamp. Call it after the last write; devices are left as they
// are. A temporary takes its source's permission bits at its commit (CommitTemp's
// modeFrom), so they are set once.
int CopyModificationTime(Handle from, Handle to);
// IOCTL 4400h / 4401h: device information word (bit 7 device, bit 5 raw mode).
int GetDeviceInfo(Handle handle, uint16_t& info);
int SetDeviceInfo(Handle handle, uint16_t info);

// Writes an open file's data to its disk (kWriteFault, kDiskFull when that fails).
int SyncFile(Handle handle);

// --- New files put in place whole ---------------------------------------------------------
//
// A new file (a copy, a saved text, a state file) is written as a temporary file and put
// in place under its name in one atomic step, so no crash or failed write ever leaves a
// partial file under the real name or loses the old one. Temporaries are private (mode
// 0600) and unnamed where the file system has them (O_TMPFILE): a crash leaves nothing.
// Elsewhere they are named "$KRnnnnn.$$$", created exclusively, never through a link.

// A temporary file in a directory (a DOS path, "D:\WORK" or "D:\WORK\"), open for
// reading and writing. kPathNotFound when the directory does not exist, kAccessDenied
// when no file can be made there (not writable, read-only file system).
int CreateTemp(std::string_view dir, Handle& handle);
// A temporary file in the directory of the file a path finally names: a symbolic link is
// followed to its last target (which may lie outside every drive), for a commit with
// kTempFollowLink. Errors as for CreateTemp.
int CreateTempFor(std::string_view target, Handle& handle);

enum TempFlags : unsigned {
  kTempReplace = 0x01,     // an existing target is replaced (else kFileExists)
  kTempSyncFile = 0x02,    // the data is on disk before the file takes the name
  kTempSyncDir = 0x04,     // and the new name is on disk before the call returns
  kTempKeepMode = 0x08,    // take the replaced file's permission bits and, where allowed,
                           // its owner
  kTempFollowLink = 0x10,  // a target that is a symbolic link: its final target is
                           // replaced, the link stays a link
  kTempPrivate = 0x20,     // the file stays 0600 (else it gets the mode a new file gets)
  kTempDurable = kTempSyncFile | kTempSyncDir,
};

// Puts the temporary file in place as `target`, on the same file system (kNotSameDevice
// otherwise), with the stamp and attributes set on the handle. Its permission bits are
// those of the open file `modeFrom` (a copy's source, set-id bits dropped, less the
// umask), or with kTempKeepMode those of the replaced file, or the mode a new file gets.
// The handle is closed in every case; on failure nothing of the temporary file remains.
int CommitTemp(Handle handle, std::string_view target, unsigned flags = 0,
               Handle modeFrom = kNoHandle);
// CommitTemp under exactly the long name `id` in the directory `dir` (see the calls by long
// name below): with kTempReplace the entry of exactly that host name is replaced (never a
// directory: kAccessDenied), else kFileExists when there is one; no other entry (a case
// twin) is ever touched, and links are not followed. `dosName` gets the new file's name
// in dir's listing.
int CommitTempLong(Handle handle, std::string_view dir, std::string_view id, unsigned flags,
                   Handle modeFrom, std::string& dosName);
// Closes and removes a temporary file (Close does the same for a temporary's handle).
int AbandonTemp(Handle handle);
// Attributes of an open file: read-only, hidden, system, archive. On a temporary file
// they are given when it is put in place.
int SetHandleAttr(Handle handle, uint8_t attr);

// Removes the named temporaries and state-file temporaries the programs leave in their
// home folder when killed ("$KRnnnnn.$$$", "KRILnnnn.$$$", "KRIL.CF$", "KRIL.SE$",
// "KRIL.TM$"), except those a running program still holds. Returns how many went.
int RemoveStaleTemps();

int Erase(std::string_view path);
// Rename or move within a drive's file system. kFileExists when the new name exists, as
// DOS does; ReplaceFile replaces an existing target in one atomic step.
int Rename(std::string_view from, std::string_view to);
// With keepTargetMode, the new file takes the replaced file's permission bits and, where
// allowed, its owner (an editor saving through a temporary file).
int ReplaceFile(std::string_view from, std::string_view to, bool keepTargetMode = false);
// The symbolic link at `from` made again at `to` with the same target text (a relative
// link keeps its text, so it means what it meant beside its copy). The link is never
// followed. kFileNotFound when `from` is missing, kAccessDenied when it is not a link,
// kFileExists when `to` exists, kInvalidFunction when the target's file system holds no
// links.
int CopyLink(std::string_view from, std::string_view to);
int GetAttr(std::string_view path, uint8_t& attr);
int SetAttr(std::string_view path, uint8_t attr);

// What a directory's listing looked like at a moment, as far as its entries go: a different
// stamp later means entries came, went or were renamed. `recent` says the change time was
// close to the clock, so a change within the same tick of the file system's clock could
// still follow unseen: look again. kPathNotFound when the path names no directory.
struct DirStamp {
  uint64_t device = 0, inode = 0;
  int64_t changeNanos = 0;
  bool recent = false;
  bool operator==(const DirStamp& other) const {
    return device == other.device && inode == other.inode && changeNanos == other.changeNanos;
  }
};
int GetDirStamp(std::string_view dir, DirStamp& stamp);

// Identity of the object a path names (device and inode on the host): equal identities
// are the same file under two path texts. kFileNotFound when nothing is there.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};
int GetFileId(std::string_view path, FileId& id);
// The identities of the directory a path names and of each of its real parents on the
// host, up to the host's root: links and drive letters seen through, whatever the path
// text, so a directory inside a tree finds the tree among them. kPathNotFound when the
// path names no directory.
int GetDirectoryChain(std::string_view path, std::vector<FileId>& chain);

// --- Long names -------------------------------------------------------------------------

// Beside its DOS name every entry has the name the host gives it, its long name. `id` is
// opaque: handed back to the calls below it makes or finds exactly that name (never show
// it, never cut it). `text` is the name for display in code page 437: each character as
// its glyph, kNoGlyph where it has none.
struct LongName {
  std::string id;
  std::string text;
};
constexpr char kNoGlyph = '?';

// The long name of the entry `path` names (the last part). kFileNotFound when there is no
// such entry (the root, a device), kPathNotFound for a bad directory part.
int GetLongName(std::string_view path, LongName& name);
// The long name of the entry a search delivered last, without looking it up again.
// kNoMoreFiles when the search has ended.
int GetLongName(const SearchRec& rec, LongName& name);

// Calls by long name in the directory `dir` (a DOS path, trailing backslash optional).
// A long name names an entry only when it is exactly that entry's host name: a name that
// differs in case is another entry. `dosName` gets the name the entry has in dir's listing
// afterwards (case twins and aliases may shift as names come), for DOS paths that follow.
// kPathNotFound for a bad directory or an id no host name can be ("", ".", "..", a "/").
int FindLongName(std::string_view dir, std::string_view id, std::string& dosName);
// kFileExists when an entry of exactly that name is there.
int CreateNewLong(std::string_view dir, std::string_view id, uint8_t attr, Handle& handle,
                  std::string& dosName);
// Renames or moves `from` (a DOS path) into dir under exactly that long name, within one
// file system (kNotSameDevice otherwise). An entry of exactly that name is replaced in one
// atomic step when `replace`, else the call fails with kFileExists; no other entry is ever
// touched. The mode bits stay those of `from`.
int RenameLong(std::string_view from, std::string_view dir, std::string_view id, bool replace,
               std::string& dosName);
int MkDirLong(std::string_view dir, std::string_view id, std::string& dosName);
// CopyLink to exactly that long name.
int CopyLinkLong(std::string_view from, std::string_view dir, std::string_view id,
                 std::string& dosName);

// --- Walks ------------------------------------------------------------------------------

// Calls for walks over many entries of one directory, so that a walk resolves each
// directory once and no call looks at the directory again.
//
// On the entry a search delivered last, by the search's own directory descriptor (no path
// resolution). kNoMoreFiles when the search has ended, kAccessDenied on "." and "..".
int OpenFound(const SearchRec& rec, int mode, Handle& handle);
// The entries of the subdirectory the search `parent` delivered last, opened by the
// parent's own descriptor: no path resolution and no look at the directories above. For
// walks that only look at what they find (a count): the entries get no DOS names (their
// records' names are empty) and come in the host's order; attr as for FindFirst with
// "*.*", without "." and "..". On its entries OpenFound, EraseFound, GetLongName and
// FindFirstBelow work, RmDirFound and SetAttrFound refuse (kAccessDenied). kPathNotFound
// when the entry is no directory (or a link), kNoMoreFiles when it holds nothing.
int FindFirstBelow(const SearchRec& parent, uint8_t attr, SearchRec& rec);
// A file or a link (never what the link points to); kAccessDenied for a directory or a
// read-only file, as Erase. The directory's cache is dropped, not stamped again.
int EraseFound(const SearchRec& rec);
// An empty directory, as RmDir (kAccessDenied when not empty, kCurrentDirectory).
int RmDirFound(const SearchRec& rec);
// As SetAttr; rec.attr follows.
int SetAttrFound(SearchRec& rec, uint8_t attr);

// A directory held by a walk that works in it: while held, every call on a path into it
// uses its listing as it is without looking at the directory, and our own changes there are
// taken in without stamping the directory after each. When the last hold of a directory we
// changed goes, its listing is dropped, once, and read afresh at its next use. Changes by
// others while it is held may go unseen until then. Holds nest; a hold ends with
// ReleaseDir or when the last copy of `hold` goes.
struct DirHoldState;
struct DirHold {
  std::shared_ptr<DirHoldState> state;
};
int HoldDir(std::string_view dir, DirHold& hold);  // kPathNotFound for a bad directory
void ReleaseDir(DirHold& hold);

// --- Copies of many files -----------------------------------------------------------------

// The files of a tree copy, copied by a few workers at once while the walk goes on (files
// of different directories do not wait for each other in the file system). Each file goes
// as a copy of one file does: into a private temporary of the target directory, with the
// source's data (holes kept), exact modification time, permission bits (less the umask,
// without set-id bits) and stored attributes, and only then under exactly the source's
// host name, never replacing an entry: the target directories are ones the walk made. A
// failure, a stop or a kill leaves nothing under the name. Results come back in the order
// the files were given; after a failure the copies of the files behind it are withdrawn. On a drive
// that fills up or fails on purpose (a fault drive) each file is copied at once, in the caller's
// thread, so the failures come in order.
struct CopyResult {
  int error = kOk;            // kOk, or the DOS error
  bool sourceFailed = false;  // the source could not be opened or read
  bool skipped = false;       // withdrawn: nothing of it is left
  uint64_t bytes = 0;         // the bytes copied (a sparse file's holes count)
};

class FileCopier {
 public:
  FileCopier();
  ~FileCopier();  // withdraws what was not taken back (see Withdraw)
  FileCopier(const FileCopier&) = delete;
  FileCopier& operator=(const FileCopier&) = delete;

  // Queues the regular file the search `rec` delivered last (followed when it is a link)
  // for the directory `targetDir`. Errors of the target directory only (kPathNotFound);
  // those of the file come back from Next.
  int Add(const SearchRec& rec, std::string_view targetDir);
  // The same for the file a DOS path names (a link: the file it shows): kFileNotFound when
  // there is none, kAccessDenied for a directory or a device.
  int Add(std::string_view source, std::string_view targetDir);
  // Files given and not yet taken back by Next.
  size_t Pending() const;
  // The result of the oldest file not taken back yet; false when there is none, or when it
  // is not done and `wait` is false.
  bool Next(CopyResult& result, bool wait);
  // Files not begun are dropped, and the copies of those under way or done but not yet
  // taken back are removed again once done: they all come back skipped, and the target
  // holds only the copies taken back before (the walk ends where its failure was).
  void Withdraw();
  // Lets the directories of the last file given go once its copies are taken back (they
  // are held while files go into them), so that a listing read next shows the copies.
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// --- Erases of many files -----------------------------------------------------------------

// The files of a tree delete, erased several at once. A file system that waits for the disk
// at every erase (a discard of the freed blocks) lets those waits overlap. The workers and
// the caller share the caller's core while they erase, so they never run at the same time:
// they cost no more processor time than erasing one by one, and never contend for a
// directory. Each entry goes by its search's own directory descriptor, as EraseFound.
class FileEraser {
 public:
  FileEraser();
  ~FileEraser();  // the caller's thread may use its cores as before
  FileEraser(const FileEraser&) = delete;
  FileEraser& operator=(const FileEraser&) = delete;

  // Entries worth queuing before a Run: enough for the waits to overlap, few enough for a
  // caller's progress bar to move between runs.
  static constexpr size_t kTogether = 64;

  // Queues the entry the search `rec` delivered last. False, queuing nothing, for an entry
  // that must go alone, at its place in the order, because the host could refuse it when it
  // lets its neighbours go: a directory, a read-only file, a file the host keeps (immutable
  // or append-only), an entry of a sticky directory that neither it nor we own.
  bool Add(const SearchRec& rec);
  size_t Queued() const;
  // Erases the queued entries and empties the queue. erased[i] tells whether entry i went.
  // Entries are begun in the queue's order, and none is begun after a failure: the result
  // is the first failure in that order (kOk for none), at `failedAt`. Only an entry under
  // way when a failure no check foresaw came (a disk error) may have gone after it.
  int Run(std::vector<bool>& erased, size_t& failedAt);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// --- Dates ------------------------------------------------------------------------------

// Pack and unpack DOS date and time (two-second resolution).
uint32_t PackTime(int year, int month, int day, int hour, int minute, int second);
void UnpackTime(uint32_t packed, int& year, int& month, int& day, int& hour, int& minute,
                int& second);

}  // namespace dos
