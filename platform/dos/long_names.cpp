// Long names: the host name of an entry beside its DOS name, and the calls that find,
// make and rename entries by exactly that name in a directory given by its DOS path.
#include <dirent.h>

#include <climits>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {

using namespace detail;

namespace {

// NAME_MAX counts bytes, not characters. A backslash passes, since it is an ordinary character in
// a host name; '/' would lead into another directory and a NUL byte would end the name early in a
// system call.
bool IsHostName(std::string_view id) {
  return !id.empty() && id.size() <= NAME_MAX && id != "." && id != ".." &&
         id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

}  // namespace

// Resolves only the directory through DOS rules and then puts `id` in as the last part untouched,
// so it is matched as spelled, never shortened or upper-cased.
int detail::ResolveLong(std::string_view dir, std::string_view id, Resolved& r) {
  if (!IsHostName(id)) return kPathNotFound;
  std::string pattern(dir);
  // No separator is added after a colon or to an empty text, which keep their meaning of a current
  // directory: "C:" becomes "C:*" and "" becomes "*", while "C:\WORK" becomes "C:\WORK\*".
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
    pattern += '\\';
  pattern += '*';
  int err = Resolve(pattern, r, true);
  if (err) return err == kFileNotFound ? kPathNotFound : err;
  r.hostName = id;
  r.lastDos.clear();
  // A host file called "nul" is an ordinary file when named this way.
  r.device = Device::kNone;
  const DirEntry* e = r.table ? r.table->FindHost(r.hostName) : nullptr;
  r.exists = e != nullptr;
  r.type = e ? e->type : uint8_t(DT_UNKNOWN);
  // The pattern ends in "*", so there is a last part to replace. It stays empty for a name that
  // does not exist yet.
  r.parts.back() = e ? e->dosName : std::string();
  r.table = nullptr;
  return kOk;
}

// An empty result means the entry was not found in the table; callers still report success,
// because the change itself is done.
std::string detail::DosNameAfter(const std::string& hostDir, const std::string& id) {
  DirTable* t = CachedDirTable(hostDir);
  int err = 0;
  if (!t) t = GetDirTable(hostDir, err);
  const DirEntry* e = t ? t->FindHost(id) : nullptr;
  return e ? e->dosName : std::string();
}

int GetLongName(std::string_view path, LongName& name) {
  name = LongName{};
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  // The root has no parts and thus no name of its own, so it ends here like a missing file.
  if (r.device != Device::kNone || r.parts.empty() || !r.exists) return kFileNotFound;
  name.id = r.hostName;
  name.text = DisplayText(r.hostName);
  return kOk;
}

int FindLongName(std::string_view dir, std::string_view id, std::string& dosName) {
  dosName.clear();
  Resolved r;
  int err = ResolveLong(dir, id, r);
  if (err) return err;
  if (!r.exists) return kFileNotFound;
  dosName = r.parts.back();
  return kOk;
}

int CreateNewLong(std::string_view dir, std::string_view id, uint8_t attr, Handle& handle,
                  std::string& dosName) {
  handle = kNoHandle;
  dosName.clear();
  Resolved r;
  int err = ResolveLong(dir, id, r);
  if (err) return err;
  if (r.exists) return kFileExists;
  err = CreateResolved(r, attr, true, handle);
  if (!err) dosName = DosNameAfter(r.hostDir, r.hostName);
  return err;
}

// The source is resolved first, so its error wins when both ends are wrong. An existing target is
// not refused here: MoveResolved gets `replace` and decides.
int RenameLong(std::string_view from, std::string_view dir, std::string_view id, bool replace,
               std::string& dosName) {
  dosName.clear();
  Resolved a, b;
  int err = ResolveExisting(from, a);
  if (err) return err;
  err = ResolveLong(dir, id, b);
  if (err) return err;
  err = MoveResolved(a, b, replace);
  if (!err) dosName = DosNameAfter(b.hostDir, b.hostName);
  return err;
}

int MkDirLong(std::string_view dir, std::string_view id, std::string& dosName) {
  dosName.clear();
  Resolved r;
  int err = ResolveLong(dir, id, r);
  if (err) return err;
  if (r.exists) return kAccessDenied;
  err = MkDirResolved(r);
  if (!err) dosName = DosNameAfter(r.hostDir, r.hostName);
  return err;
}

int CopyLinkLong(std::string_view from, std::string_view dir, std::string_view id,
                 std::string& dosName) {
  dosName.clear();
  Resolved a, b;
  int err = ResolveExisting(from, a);
  if (err) return err;
  // The type is that of the entry itself, so a link to a directory passes and the directory does
  // not.
  if (a.type != DT_LNK) return kAccessDenied;
  err = ResolveLong(dir, id, b);
  if (err) return err;
  err = CopyLinkResolved(a, b);
  if (!err) dosName = DosNameAfter(b.hostDir, b.hostName);
  return err;
}

}  // namespace dos
