// Shared by the files of the DOS services: name mapping, directory tables, path
// resolution and the error mapping.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {
class Drive;
}

namespace dos::detail {

// --- names.cpp ---------------------------------------------------------------------------

uint8_t UpperChar(uint8_t c);  // code page 437, accented letters included
uint8_t LowerChar(uint8_t c);
std::string Upper(std::string_view text);

// True for the characters the 8.3 names of a listing may hold.
bool IsShortNameChar(uint8_t c);
// True when `name` (upper case) is a listing name: stem 1..8, optional extension 1..3,
// one dot at most, listing characters only, no device name.
bool IsShortName(std::string_view name);
bool IsDeviceStem(std::string_view stem);  // CON, PRN, AUX, NUL, COM1-9, LPT1-9, CLOCK$

// One part of a DOS path as typed: upper-cased and cut to 8.3 as DOS does. False when it
// holds a character DOS refuses in names (wildcards are allowed when `wildcards`).
bool NormalizePart(std::string_view part, bool wildcards, std::string& out);

// A host name as code page 437 text for display: each UTF-8 character as its glyph,
// kNoGlyph for characters without one, control characters and invalid bytes.
std::string DisplayText(std::string_view hostName);

// The host name a new file gets for a DOS name: lower case, UTF-8.
std::string HostNameForNew(std::string_view dosName);

// Alias base of a host name: two cleaned characters and four hex digits of the hash of
// the whole name (6 characters), and the cleaned extension (0..3 characters).
struct AliasBase {
  std::string stem, ext;
};
AliasBase MakeAliasBase(std::string_view hostName);
std::string AliasName(const AliasBase& base, int number, bool exeView);

// DOS wildcard match of an upper-case name against an upper-case pattern, the way DOS
// compares the two as 11-character FCB fields.
bool WildMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

// --- dir_table.cpp -----------------------------------------------------------------------

struct DirEntry {
  std::string dosName;   // upper case 8.3 name or alias, ".EXE" view applied
  std::string hostName;  // bytes as the host has them
  uint8_t type = 0;      // DT_* of the entry itself (DT_LNK for a link)
  bool exeView = false;  // an extension-less executable shown with ".EXE"
};

// The listing of one host directory with its DOS names. Searches share it: while one
// holds it (searchRefs) it is never changed, our own changes go to a copy.
struct DirTable : std::enable_shared_from_this<DirTable> {
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime{};
  bool racy = false;  // built in the same clock tick as the last change: check again
  std::vector<DirEntry> entries;
  uint64_t lastUse = 0;
  int searchRefs = 0;
  bool gives = false;    // holds an alias or an ".EXE" view
  bool giver = false;    // among the recent tables whose names creation gives back
  int fd = -1;           // the directory, kept open for the searches of the table (or -1)
  size_t nameBytes = 0;  // names too long to be held inside their strings, in bytes

  DirTable() = default;
  DirTable(const DirTable&) = delete;
  DirTable& operator=(const DirTable&) = delete;
  ~DirTable();
  // The directory's descriptor, opened again when it was closed; -1 with errno set when
  // the path no longer leads to this directory.
  int Descriptor(const std::string& hostDir);
  void CloseDescriptor();

  const DirEntry* FindDos(std::string_view upperName);
  const DirEntry* FindHost(std::string_view hostName);
  // Entries in DOS-name order, the stable order of every listing.
  const std::vector<uint32_t>& Order();

  void SetOrder(std::vector<uint32_t> order);

  // The indexes of the entries by a name, built on first use: a listing needs none, most
  // lookups only the DOS names. kUpperHost: host names upper-cased, so case twins share
  // a key (its lookups take the key in upper case).
  enum By { kDos, kHost, kUpperHost, kIndexes };
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  uint32_t Find(By by, std::string_view key);  // the first entry under key, or kNoEntry
  bool Has(By by, std::string_view key) { return Find(by, key) != kNoEntry; }
  size_t Count(By by, std::string_view key);
  void Index(uint32_t i);    // entry i is new: into every index built
  void Unindex(uint32_t i);  // entry i goes: out of every index built
  // The last entry moves to the place of entry i, which went (Unindex) before.
  void MoveLastTo(uint32_t i);
  void Changed();  // entries renamed: the lazy parts are rebuilt when needed
  std::shared_ptr<DirTable> Copy() const;  // the listing and its order, indexes rebuilt lazily
  void Unsort() { sorted_ = false; }       // entries added or removed, indexes kept up to date
  size_t Bytes() const;                    // what the table holds in memory, about

 private:
  // Entry numbers in open addressing, at most half the slots taken: a few bytes an entry
  // where a map of strings holds a copy of each name.
  struct Slots {
    std::vector<uint32_t> slots;  // kNoEntry where free
    size_t used = 0;
    bool built = false;
  };
  Slots index_[kIndexes];
  Slots& Ready(By by);
  size_t Home(By by, uint32_t i, size_t mask) const;
  size_t SlotOf(By by, uint32_t i);  // the slot holding entry i
  void Put(By by, uint32_t i);
  void Take(By by, size_t slot);
  std::vector<uint32_t> order_;
  bool sorted_ = false;
};

// The table of a host directory, from the cache when the directory is unchanged. Null
// with `error` (errno) set when the directory cannot be listed.
DirTable* GetDirTable(const std::string& hostDir, int& error);
// The entries of an open directory (its descriptor stays the caller's) with their types
// and without DOS names, in the host's order, for walks that need no names. Not cached.
// Null with `error` (errno) set.
std::shared_ptr<DirTable> ListUnnamed(int fd, int& error);
// The cache holds about this many bytes of tables beyond the few most recently used and
// the ones searches and walks hold, so a walk over any number of files holds about the
// same memory.
constexpr size_t kCacheBytes = size_t(4) << 20;
size_t CachedBytes();  // what the cached tables hold, about
// Our own change of a directory: the cached table follows it without a new listing.
// knownType: DT_REG for a new plain file, DT_DIR for a new directory, DT_UNKNOWN to look.
void NoteAdded(const std::string& hostDir, const std::string& hostName,
               unsigned char knownType = 0);
// refresh = false: a NoteAdded for the same directory follows at once and takes the
// directory's new stamp for both.
void NoteRemoved(const std::string& hostDir, const std::string& hostName, bool refresh = true);
void ForgetDir(const std::string& hostDir);  // drop the cache of a directory (and below)
// A walk holds a directory: its table is used without a look at the directory, our own
// changes are taken in without stamping, and a directory changed while held is dropped
// from the cache when the last hold goes. Outside changes meanwhile may go unseen.
void HoldDirectory(const std::string& hostDir);
void ReleaseDirectory(const std::string& hostDir);
// Our own change of a directory, the cache not following it: the table is dropped (at the
// release of a hold, when held). entriesOnly: only files went, no directory or link.
void DropTable(const std::string& hostDir, bool entriesOnly);
// The cached table of a directory as it is, unchecked: right after our own change.
DirTable* CachedDirTable(const std::string& hostDir);
// Changes with every removal or rename of a directory or link, and every table dropped:
// directories found by earlier walks must then be walked again.
uint64_t DirGeneration();

// Host names by the names the platform gave them in every listing (aliases, ".EXE"
// views): a file created under such a name gets that host name back, so a copy keeps a
// long name, and an executable stays an extension-less executable.
bool HostNameGiven(std::string_view dosName, std::string& hostName, bool& executable);

// --- resolve.cpp ---------------------------------------------------------------------------

enum class Device { kNone, kNul, kCon, kPrn };

struct Resolved {
  int drive = -1;                  // 0 = A:
  std::vector<std::string> parts;  // DOS names from the root, last part included
  std::string hostDir;             // host path of the directory holding the last part
  std::string lastDos;             // last part as typed (normalised), "" for the root
  std::string hostName;            // host name of the last part (existing or new)
  bool exists = false;             // the last part is in the directory's listing
  uint8_t type = 0;                // DT_* of the existing entry (DT_LNK for a link)
  bool newExecutable = false;      // a new file under this name must be executable
  Device device = Device::kNone;
  DirTable* table = nullptr;     // the table of hostDir, valid until the next table call
  std::string HostPath() const;  // hostDir + "/" + hostName (or hostDir for the root)
  std::string DosPath() const;   // "C:\A\B"
};

// Splits and resolves a DOS path. wildcards: the last part may hold * and ?.
// Errors: kInvalidDrive, kPathNotFound (directory part), kFileNotFound is left to the
// caller (exists == false).
int Resolve(std::string_view path, Resolved& out, bool wildcards = false);

// A path naming an existing file or directory (no device, no wildcard): kFileNotFound
// when it does not exist.
int ResolveExisting(std::string_view path, Resolved& r);

// The calls behind the path calls, on names already resolved (the long-name calls fill
// `Resolved` themselves): a move or rename (`replace` may replace b), a link made again,
// a new file, a new directory.
int MoveResolved(const Resolved& a, const Resolved& b, bool replace, bool keepMode = false);
int CopyLinkResolved(const Resolved& a, const Resolved& b);
int CreateResolved(const Resolved& r, uint8_t attr, bool exclusive, int& handle);
int MkDirResolved(const Resolved& r);
int SetAttrResolved(const Resolved& r, uint8_t attr);

// Current drive and directories (the PC memory when there is one).
int CurrentDriveIndex();
void SetCurrentDriveIndex(int drive);
std::string CurDirText(int drive);  // "\A\B" or "\"
void SetCurDirText(int drive, const std::string& text);
void ResetCurrentState();  // the drive table changed

// --- long_names.cpp ------------------------------------------------------------------------

// Resolves the directory `dir` and fills `r` for the entry `id` in it, found only under
// exactly that host name.
int ResolveLong(std::string_view dir, std::string_view id, Resolved& r);
// The DOS name the entry `id` has in hostDir's listing after our own change.
std::string DosNameAfter(const std::string& hostDir, const std::string& id);

// --- printer.cpp -------------------------------------------------------------------------

// LPT1 as KRIL_PRINTER sets it: a device file, "|command" (a pipe to a program started
// directly, never through a shell), or a spool file (KRIL.PRN in the home directory by
// default). Connected at the first write, so opening the printer costs nothing.
struct PrinterSink {
  int fd = -1;
  int pid = -1;
};
int PrinterWrite(PrinterSink& sink, const void* buffer, size_t count, size_t& done);
int PrinterClose(PrinterSink& sink);
// Tests: the default spool file at another host path ("" puts the home folder's back), so
// parallel tests do not share one file.
void UseSpoolFile(const std::string& hostPath);

// --- files.cpp -----------------------------------------------------------------------------

enum class Kind { kFree, kFile, kStd, kNul, kCon, kPrinter };

// A temporary file not yet in place: unnamed (O_TMPFILE) when `name` is empty.
struct TempPlace {
  std::string dir;   // host directory holding it (and its final name)
  std::string name;  // host name of a named temporary
  int attr = -1;     // attributes to give it when it is put in place
};

struct OpenFile {
  Kind kind = Kind::kFree;
  int fd = -1;
  int mode = 0;
  int drive = 0;
  bool written = false;
  bool holes = false;  // fewer blocks than its size when opened: a sparse file
  bool timePending = false;
  // The file's status as last looked at, while nothing changed it through this handle:
  // size, stamp and mode of an open file are asked several times by one copy.
  bool statKnown = false;
  struct stat st {};
  bool fresh = false;  // made by us: no stored attributes to mark
  uint32_t time = 0;
  uint16_t deviceInfo = 0;
  PrinterSink printer;
  std::unique_ptr<TempPlace> temp;
};

OpenFile* GetOpenFile(int handle);
// Tests: false makes every temporary a named one, as on a file system without O_TMPFILE.
void UseUnnamedTemps(bool use);
// Takes a descriptor of a regular file (closed on failure).
// known: the descriptor's status, looked at just now by the caller (else fstat).
int AdoptDescriptor(int fd, int mode, int drive, int& handle, bool fresh = false,
                    const struct stat* known = nullptr);
// Takes the descriptor of a regular file just made (O_EXCL or O_TMPFILE): nothing to check.
int AdoptNewFile(int fd, int drive, int& handle);
// The status of an open file (kInvalidHandle, kAccessDenied for a device).
int StatOfHandle(int handle, struct stat& st);
// Applies the stamp set on the handle (SetFileTime) to its descriptor.
int ApplyPendingTime(OpenFile& file);
// Frees the handle's slot without touching its descriptor.
void ReleaseHandle(OpenFile& file);

// What the copy path needs of a handle: the host descriptor of a file (-1 for a device
// or a standard handle), the directions the handle was opened for, and whether the file
// was sparse when opened.
struct HostFile {
  int fd = -1;
  bool readable = false, writable = false;
  bool holes = false;
  bool direct = true;  // its drive lets the copy path use the descriptor itself
};
bool HostFileOf(int handle, HostFile& file);  // false for a handle not open
void NoteWritten(int handle);                 // the archive bit comes back at the close

// --- errors.cpp ----------------------------------------------------------------------------

int FromErrno(int err, int notFound);  // notFound: kFileNotFound or kPathNotFound

// --- attributes.cpp ------------------------------------------------------------------------

// dirFd: an open descriptor of the directory holding hostName, or -1.
// stored = false: the bits the host alone gives, without reading the stored ones.
uint8_t AttributesOf(const std::string& hostPath, const std::string& hostName,
                     const struct stat& st, bool statOk, int dirFd = -1, bool stored = true);
// False when AttributesOf reads the stored bits by dirFd and hostName alone (hostPath may
// then be left empty).
bool AttributesNeedPath(int dirFd);
uint32_t DosTimeOf(const timespec& mtime);
// Seconds since the epoch of a local date and time (mktime without its zone file reads).
int64_t LocalToUtc(int year, int month, int day, int hour, int minute, int second);
bool WriteDosAttrib(const std::string& hostPath, uint8_t attr, int& err);
// The stored hidden, system and archive bits of an open file; false when it has none.
bool StoredAttributesOfFd(int fd, uint8_t& stored);
// Stores attributes on a file just made (no creation time of its own to keep).
bool WriteNewDosAttribFd(int fd, uint8_t attr);

// --- file_copy.cpp -------------------------------------------------------------------------
//
// One regular file copied descriptor to descriptor, for the walks' copy workers and LCOPY.
// Touches no shared state of the DOS services: safe from any thread.

// The first `st.st_size` bytes of `in` (a regular file, `st` its status) written to `out`
// at the same offsets: copy_file_range where the kernel can, plain reads and writes
// elsewhere, the holes of a sparse file kept as holes. Through the drives' Read and Write
// when a drive is given (a drive that is not direct). kOk, kReadFault, kDiskFull,
// kWriteFault.
int CopyFileData(int in, int out, const struct stat& st, Drive* from = nullptr,
                 Drive* to = nullptr);

// What copying a file into a directory gave: kOk, or the error and whether it came from
// the source (it could not be opened or read) rather than the target.
struct FileCopyResult {
  int error = 0;
  bool sourceFailed = false;
  uint64_t bytes = 0;  // the data copied, holes counted as the zeros they read as
};
// Copies the regular file `name` of the directory `fromFd` into the directory `toFd`
// under exactly that host name, never replacing an entry (kFileExists). The copy is made
// as a private temporary, unnamed where the file system allows, gets the source's data,
// exact modification time, permission bits (less the umask, without set-id bits) and
// stored attributes, and only then takes its name: a failure leaves nothing behind. A
// link is followed only when `follow`.
FileCopyResult CopyFileInto(int fromFd, int toFd, const std::string& name, bool follow,
                            Drive* fromDrive, Drive* toDrive);

// The umask of the process, read once without changing it.
mode_t ProcessUmask();
// False while tests make every temporary a named one.
bool UnnamedTemps();
// A fresh name for a named temporary: "$krnnnnn.$$$".
std::string TempName();
// A named temporary made exclusively, never through a link, mode 0600, and held by flock
// while it lives (a program starting meanwhile sees it in use): in the directory `dirFd`,
// or with AT_FDCWD in the directory of the path `dir`. Its name goes to `name`. The
// descriptor, or -1 with errno set (EEXIST when no fresh name was found).
int OpenNamedTemp(int dirFd, const std::string& dir, std::string& name);
// Gives the unnamed file `fd` (O_TMPFILE) the name `name` in the directory `dirFd` (or the
// path `name` with AT_FDCWD): 0, or the errno (EEXIST when the name is taken).
int LinkUnnamed(int fd, int dirFd, const std::string& name);
// Renames `from` to `to` (both in `dirFd`, or paths with AT_FDCWD) only where no entry has
// that name: 0, or the errno (EEXIST when the name is taken).
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to);

}  // namespace dos::detail

namespace dos {

// One search (find first / find next), shared by the copies of its record.
struct SearchState {
  // Entries of the table in listing order, "." and ".." as kDot and kDotDot before them.
  static constexpr uint32_t kDot = 0xFFFFFFFF, kDotDot = 0xFFFFFFFE;
  std::string hostDir;
  std::string dosDir;  // "\A\B" of its drive, "" at the root
  int drive = 0;
  int dirFd = -1;                           // the table's descriptor
  std::shared_ptr<detail::DirTable> table;  // unchanged while the search holds it
  std::vector<uint32_t> items;
  size_t next = 0;
  uint8_t mask = 0;
  bool withStored = true;
  bool named = true;    // the entries have DOS names (not a search of kNoNames)
  int ownFd = -1;       // a descriptor the search opened itself, closed with it
  std::string scratch;  // host path of the entry being read
  // A long search's look at its entries ahead of its caller (search.cpp).
  struct Lookahead* lookahead = nullptr;

  explicit SearchState(std::shared_ptr<detail::DirTable> t) : table(std::move(t)) {
    ++table->searchRefs;
  }
  ~SearchState();
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
};

struct SearchRec;
// Fills `rec` from the next item of the search the mask admits; false at the end.
bool AdvanceSearch(SearchState& s, SearchRec& rec);
// The entry the search `rec` delivered last; null (err set) for none, "." and "..".
const detail::DirEntry* FoundEntry(const SearchRec& rec, int& err);

}  // namespace dos
