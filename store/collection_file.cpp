// The collection file in SQLite: its tables, the transactions that replace a disk's rows, and
// the reads of the rows that still count.
#include "store/collection_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "params/params.h"
#include "platform/hash.h"
#include "platform/shared_library.h"
#include "store/catalog.h"
#include "store/record_text.h"
#include "store/store.h"

namespace qz9 {

namespace {

// SQLite, loaded when the first collection file is opened rather than before main; its
// functions called through one table typed from its header.
#define QZ9_SQLITE_FUNCTIONS(X)                                                                   \
  X(sqlite3_open_v2) X(sqlite3_close) X(sqlite3_busy_timeout) X(sqlite3_errmsg) X(sqlite3_exec)    \
  X(sqlite3_prepare_v2) X(sqlite3_finalize) X(sqlite3_bind_null) X(sqlite3_bind_text)              \
  X(sqlite3_bind_int64) X(sqlite3_step) X(sqlite3_reset) X(sqlite3_clear_bindings)                 \
  X(sqlite3_column_text) X(sqlite3_column_bytes) X(sqlite3_column_int64) X(sqlite3_column_type)     \
  X(sqlite3_create_function_v2) X(sqlite3_user_data) X(sqlite3_value_text) X(sqlite3_value_bytes) X(sqlite3_value_int64)   \
  X(sqlite3_result_int)

// QZ9_SQLITE_FUNCTIONS is expanded twice, here to declare one member for each function and in
// LoadSqlite to fill them in, so a function added to that list is both declared and resolved.
struct Sqlite {
  QZ9_SQLITE_FUNCTIONS(QZ9_FUNCTION_POINTER)
};

// SQLite's functions; null, with the reason, when the library cannot be loaded.
const Sqlite* LoadSqlite(std::string& problem) {
  // A function-local static, so the library object is built at the first call and shared by later
  // ones.
  static LazyApi<Sqlite> library("libsqlite3.so.0", "libsqlite3-0",
                                 [](Sqlite& a, SharedLibrary& l) { QZ9_SQLITE_FUNCTIONS(QZ9_RESOLVE_FUNCTION) });
  return library.Get(problem);
}

// The loaded functions: called only on a database CollectionFile::Open has opened, so only
// after LoadSqlite succeeded there.
const Sqlite& Db() {
  // Taken once: a scan calls SQLite several times for each of its rows.
  static const Sqlite* const loaded = [] {
    // The reason is dropped here because CollectionFile::Open calls LoadSqlite first and returns
    // with the reason when that fails.
    std::string problem;
    return LoadSqlite(problem);
  }();
  return *loaded;
}

// Each statement has IF NOT EXISTS, so running the whole text on a file of an older schema adds
// just what it lacks. The files table has no key of its own; its implicit rowid keeps the order in
// which a disk's rows were inserted, and RowsOf and CurrentRows sort by it.
constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS disks(name TEXT PRIMARY KEY, listing TEXT, label TEXT, kind TEXT, image TEXT,"
    " format TEXT, image_size INTEGER, image_mtime INTEGER, sha256 TEXT, sha1 TEXT, md5 TEXT, crc32 TEXT,"
    " read_at TEXT);"
    "CREATE TABLE IF NOT EXISTS files(disk TEXT REFERENCES disks(name), path TEXT, long_name TEXT,"
    " in_archive TEXT, directory INTEGER, size INTEGER, time TEXT, attributes INTEGER, crc32 TEXT,"
    " sha256 TEXT, description TEXT, problem TEXT);"
    "CREATE INDEX IF NOT EXISTS files_disk ON files(disk);"
    "CREATE INDEX IF NOT EXISTS disks_sha256 ON disks(sha256);";

// The index that finds the disks of an image, added by the first write to a file made before it.
constexpr const char* ImageIndex = "CREATE INDEX IF NOT EXISTS disks_sha256 ON disks(sha256)";

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // A statement that cannot be prepared leaves s_ null, which callers test through operator bool.
  // SQLite keeps its own copy of the text, so sql may point into a temporary string.
  Statement(sqlite3* db, const char* sql) { Db().sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  // Finalizing null does nothing, so a failed prepare needs no special case. A statement must go
  // before its connection is closed, as sqlite3_close refuses while one is left.
  ~Statement() { Db().sqlite3_finalize(s_); }
  // A copy would finalize the same handle twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  sqlite3_stmt* get() const { return s_; }

  // Text parameters: an empty text is stored as null.
  void Text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v may be a temporary, as
    // the checksum text in WriteDisk is. Parameters count from 1, while the columns read below
    // count from 0.
    if (v.empty())
      Db().sqlite3_bind_null(s_, i);
    else
      Db().sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Number(int i, std::int64_t v) { Db().sqlite3_bind_int64(s_, i, v); }
  void Null(int i) { Db().sqlite3_bind_null(s_, i); }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return Db().sqlite3_step(s_); }
  // sqlite3_reset alone keeps the old parameter values; clearing them too means a value left
  // unbound on the next round is null rather than the previous row's.
  void Reset() {
    Db().sqlite3_reset(s_);
    Db().sqlite3_clear_bindings(s_);
  }
  // A null column comes back as an empty text, the reverse of what Text stores. The length is
  // asked for after the text, because fetching the text may convert the value and change its
  // length.
  std::string TextAt(int column) const {
    const unsigned char* t = Db().sqlite3_column_text(s_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(Db().sqlite3_column_bytes(s_, column)))
             : std::string();
  }
  // The text where SQLite holds it, until the next step.
  std::string_view ViewAt(int column) const {
    const unsigned char* t = Db().sqlite3_column_text(s_, column);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(Db().sqlite3_column_bytes(s_, column)))
             : std::string_view();
  }
  // A null column reads as 0, so a disk stored without an image comes back with size and time 0.
  std::int64_t NumberAt(int column) const { return Db().sqlite3_column_int64(s_, column); }
  bool NullAt(int column) const { return Db().sqlite3_column_type(s_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Takes exactly eight hex digits in either case, four bits a digit: "0000001F" gives 31. Anything
// else, including the empty text of a null column, gives nothing, which keeps a missing checksum
// apart from a checksum of 0.
std::optional<std::uint32_t> Crc32Value(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

// DiskAt reads these columns by position, so a change of order or number here must be made there
// too.
constexpr const char* DiskColumns =
    "name, listing, label, kind, image, format, image_size, image_mtime, sha256, sha1, md5, crc32, read_at";

// The statement must select DiskColumns first and stand on a row.
CollectionDisk DiskAt(const Statement& s) {
  CollectionDisk d;
  d.name = s.TextAt(0);
  d.listing = s.TextAt(1);
  d.label = s.TextAt(2);
  d.kind = s.TextAt(3);
  d.image.path = s.TextAt(4);
  d.image.format = s.TextAt(5);
  d.image.size = static_cast<std::uint64_t>(s.NumberAt(6));
  d.image.mtime = s.NumberAt(7);
  d.image.sha256 = s.TextAt(8);
  d.image.sha1 = s.TextAt(9);
  d.image.md5 = s.TextAt(10);
  d.image.crc32 = s.TextAt(11);
  d.readAt = s.TextAt(12);
  return d;
}

// RowAt reads these by position, and the scan in CurrentRows reads some of them by number, shifted
// by the two columns it selects before them. A change of order must reach both.
constexpr const char* FileColumns =
    "path, long_name, in_archive, directory, size, time, attributes, crc32, sha256, description, problem";

// The columns of FileColumns from column first on.
DeepRow RowAt(const Statement& s, int first = 0) {
  DeepRow r;
  r.path = s.TextAt(first);
  r.longName = s.TextAt(first + 1);
  r.inArchive = s.TextAt(first + 2);
  r.directory = s.NumberAt(first + 3) != 0;
  r.size = static_cast<std::uint64_t>(s.NumberAt(first + 4));
  r.time = s.TextAt(first + 5);
  r.attributes = static_cast<std::uint8_t>(s.NumberAt(first + 6));
  r.crc32 = Crc32Value(s.TextAt(first + 7));
  r.sha256 = s.TextAt(first + 8);
  r.description = s.TextAt(first + 9);
  r.problem = s.TextAt(first + 10);
  return r;
}

// SQLite's message describes the latest call on the connection, so this must run before any other
// call, a ROLLBACK included. The handle is null when SQLite had no memory to make one.
std::string Said(sqlite3* db, const std::string& path) {
  return path + ": " + (db ? Db().sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

std::string CollectionFileName(const ParameterTable& table) { return DataFileName(table, ".db"); }

// The form in which disks are keyed in both tables: blanks trimmed off the eight-character field,
// then code page 437 turned into UTF-8. Names handed to the lookups and to KeepOnly must be in
// this form, or they match nothing.
std::string CollectionDiskName(std::string_view name8) { return Cp437ToUtf8(Trimmed(name8)); }

// Hashes the name, date and size of each record in the order given, so another order gives another
// fingerprint while a change in any other field does not. No records still give a non-empty text,
// so a disk without files can have rows that count as current.
std::string ListingFingerprint(const std::vector<CatalogRecord>& records) {
  StreamHash h(StreamHash::Sha256);
  for (const CatalogRecord& r : records) {
    h.Update(r.bytes.data(), RecordLayout::FileName.width);
    // One run from the start of the date covers both fields, which holds only while the size lies
    // directly after the date in the record.
    h.Update(r.bytes.data() + RecordLayout::Date.offset, RecordLayout::Date.width + RecordLayout::Size.width);
  }
  h.Finish();
  return h.Sha256Hex();
}

// Record numbers count from 1, and recordFile may be just a slice of the file whose first byte
// belongs to record bytesFrom. Records in the range that do not carry the disk's name are left
// out.
std::vector<CatalogRecord> DiskRecords(std::span<const std::uint8_t> recordFile, int firstRecord, int lastRecord, std::string_view name8,
                                       int bytesFrom) {
  std::vector<CatalogRecord> out;
  // The number of the last record the bytes reach, a partial one counted: a slice from record 11
  // with four and a half records gives 10 + 5 = 15. The disk's range is then limited by it.
  const int held = bytesFrom - 1 + static_cast<int>((recordFile.size() + RecordSize - 1) / RecordSize);
  const RecordRange range = DiskRecordRange(DiskIndexEntry{"", firstRecord, lastRecord}, held);
  for (int n = std::max(range.first, bytesFrom); n <= range.last; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - bytesFrom) * RecordSize;
    if (at >= recordFile.size()) break;
    CatalogRecord r;
    // The last record may be cut short; only the bytes present are copied.
    const std::size_t count = std::min<std::size_t>(RecordSize, recordFile.size() - at);
    std::copy(recordFile.begin() + static_cast<long>(at), recordFile.begin() + static_cast<long>(at + count), r.bytes.begin());
    if (IsDiskRecord(r, name8)) out.push_back(r);
  }
  return out;
}

std::map<std::string, std::string> DiskFingerprints(const DiskIndex& index, std::span<const std::uint8_t> recordFile) {
  std::map<std::string, std::string> out;
  DiskFingerprinter fingerprintOf(index, recordFile);
  for (int i = 1; i <= index.diskCount; ++i) {
    const std::string name = CollectionDiskName(Fit(index.entries[static_cast<std::size_t>(i)].text, 8));
    // The dereference holds because the fingerprinter's constructor entered the names of these
    // same index entries. A name held twice is hashed once.
    if (!out.count(name)) out[name] = *fingerprintOf(name);
  }
  return out;
}

// Only the names are gathered here; a disk's records are read and hashed when its name is first
// asked for.
DiskFingerprinter::DiskFingerprinter(const DiskIndex& index, std::span<const std::uint8_t> recordFile)
    : index_(index), recordFile_(recordFile) {
  // A name the index holds twice: its last entry, as the map of every disk has it.
  for (int i = 1; i <= index.diskCount; ++i)
    entryOf_[CollectionDiskName(Fit(index.entries[static_cast<std::size_t>(i)].text, 8))] = i;
}

// Each fingerprint is kept in made_ after its first use, so the records must not change during
// this object's life. A name the index lacks gives nothing, which CurrentRows takes to mean that
// the disk's rows do not count.
std::optional<std::string> DiskFingerprinter::operator()(const std::string& name) {
  if (auto made = made_.find(name); made != made_.end()) return made->second;
  auto at = entryOf_.find(name);
  if (at == entryOf_.end()) return std::nullopt;
  const DiskIndexEntry& e = index_.entries[static_cast<std::size_t>(at->second)];
  const std::string fingerprint =
      ListingFingerprint(DiskRecords(recordFile_, e.firstRecord, e.lastRecord, Fit(e.text, 8)));
  made_.emplace(name, fingerprint);
  return fingerprint;
}

// Always returns an object, never null: the caller must look at its state, and problem_ holds the
// reason when it is not open. The schema version is checked before anything is written to the
// file.
std::unique_ptr<CollectionFile> CollectionFile::Open(const std::string& hostPath, bool create) {
  std::unique_ptr<CollectionFile> f(new CollectionFile());
  f->path_ = hostPath;
  // One thread uses a connection: no locking of SQLite's own at every call.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  if (!LoadSqlite(f->problem_)) {
    f->problem_ = hostPath + ": " + f->problem_;
    return f;
  }
  // Without create a missing file is an error, and SQLITE_OPEN_NOFOLLOW refuses a symbolic link.
  if (Db().sqlite3_open_v2(hostPath.c_str(), &f->db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still leaves a handle, which carries the message and has to be closed.
    // It is set to null afterwards so that the destructor does not close it again.
    f->problem_ = Said(f->db_, hostPath);
    Db().sqlite3_close(f->db_);
    f->db_ = nullptr;
    return f;
  }
  // Another program's write waits for it rather than failing at once.
  Db().sqlite3_busy_timeout(f->db_, 10000);
  // -1 means the version could not be read; a new, empty database answers 0. SQLite opens files
  // lazily, so a file that is no database is first noticed at this read. The block ends the read
  // before the journal mode is changed.
  int version = -1;
  {
    Statement s(f->db_, "PRAGMA user_version");
    if (s && s.Step() == SQLITE_ROW) version = static_cast<int>(s.NumberAt(0));
  }
  if (version < 0) {
    f->problem_ = Said(f->db_, hostPath);
    return f;
  }
  // Returns before the journal mode or the tables are touched, so a newer file is left as it was.
  // OpenCollection keeps such an object rather than opening it again, and TakeCollectionNotice
  // passes its message on once.
  if (version > CollectionSchemaVersion) {
    f->state_ = State::Newer;
    f->problem_ = hostPath + " was written by a newer version of this program; it is not used.";
    return f;
  }
  // With a write-ahead log, readers keep their view of the file while another program writes,
  // which the read transactions in CurrentRows build on.
  std::string failed = f->Execute("PRAGMA journal_mode=WAL");
  // Pages read where they lie in the page cache, not copied: a search reads the whole table.
  if (failed.empty()) failed = f->Execute("PRAGMA mmap_size=1073741824");
  if (failed.empty() && version < CollectionSchemaVersion) {
    // The version is set in the transaction that makes the tables, so a file never shows the new
    // version without them. IF NOT EXISTS covers another program having made them since the
    // version was read.
    failed = f->Execute("BEGIN IMMEDIATE");
    if (failed.empty()) failed = f->Execute(Schema);
    if (failed.empty())
      failed = f->Execute(("PRAGMA user_version=" + std::to_string(CollectionSchemaVersion)).c_str());
    // The comma expression rolls back, ignores that result and keeps the first failure as the
    // reason.
    failed = failed.empty() ? f->Execute("COMMIT") : (f->Execute("ROLLBACK"), failed);
  }
  if (!failed.empty()) {
    f->problem_ = failed;
    return f;
  }
  f->state_ = State::Open;
  return f;
}

CollectionFile::~CollectionFile() {
  if (db_) Db().sqlite3_close(db_);
}

std::string CollectionFile::Execute(const char* sql) {
  if (Db().sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return "";
  return Said(db_, path_);
}

// Replaces the disk's row and all its file rows in one transaction, so readers see the old set or
// the new one and a failure leaves the old. Returns an empty text or the reason.
std::string CollectionFile::WriteDisk(const CollectionDisk& disk, const std::vector<DeepRow>& rows) {
  if (!usable()) return problem_;
  if (std::string failed = Execute("BEGIN IMMEDIATE"); !failed.empty()) return failed;
  // The message is taken before the ROLLBACK, which would replace it.
  auto fail = [this]() {
    std::string why = Said(db_, path_);
    Execute("ROLLBACK");
    return why;
  };
  if (!imageIndexMade_ && !Execute(ImageIndex).empty()) return fail();
  {
    // INSERT OR REPLACE below replaces only the row in disks; without this delete the old file
    // rows would stay beside the new ones.
    Statement drop(db_, "DELETE FROM files WHERE disk = ?1");
    if (!drop) return fail();
    drop.Text(1, disk.name);
    if (drop.Step() != SQLITE_DONE) return fail();
    Statement d(db_, "INSERT OR REPLACE INTO disks(name, listing, label, kind, image, format, image_size, image_mtime,"
                     " sha256, sha1, md5, crc32, read_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (!d) return fail();
    const ImageIdentity& im = disk.image;
    d.Text(1, disk.name);
    d.Text(2, disk.listing);
    d.Text(3, disk.label);
    d.Text(4, disk.kind);
    d.Text(5, im.path);
    d.Text(6, im.format);
    // A folder read as a drive has no image: no size, time or checksums.
    if (im.path.empty()) {
      d.Null(7);
      d.Null(8);
    } else {
      // SQLite integers are signed, so the size is cast here and cast back in DiskAt.
      d.Number(7, static_cast<std::int64_t>(im.size));
      d.Number(8, im.mtime);
    }
    d.Text(9, im.sha256);
    d.Text(10, im.sha1);
    d.Text(11, im.md5);
    d.Text(12, im.crc32);
    d.Text(13, disk.readAt);
    if (d.Step() != SQLITE_DONE) return fail();
    Statement f(db_, "INSERT INTO files(disk, path, long_name, in_archive, directory, size, time, attributes, crc32,"
                     " sha256, description, problem) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    if (!f) return fail();
    // Rows go in as the caller ordered them, and their rising rowids record that order.
    for (const DeepRow& r : rows) {
      f.Text(1, disk.name);
      f.Text(2, r.path);
      f.Text(3, r.longName);
      f.Text(4, r.inArchive);
      f.Number(5, r.directory ? 1 : 0);
      f.Number(6, static_cast<std::int64_t>(r.size));
      f.Text(7, r.time);
      f.Number(8, r.attributes);
      // No checksum becomes an empty text, stored as null, which Crc32Value reads back as none.
      f.Text(9, r.crc32 ? Crc32Hex(*r.crc32) : std::string());
      f.Text(10, r.sha256);
      f.Text(11, r.description);
      f.Text(12, r.problem);
      if (f.Step() != SQLITE_DONE) return fail();
      f.Reset();
    }
  }
  // A COMMIT that fails, for instance because the file is busy, can leave the transaction open,
  // and the next BEGIN would then fail.
  if (std::string failed = Execute("COMMIT"); !failed.empty()) {
    Execute("ROLLBACK");
    return failed;
  }
  // Set only after the commit, since a rollback would have undone the index as well.
  imageIndexMade_ = true;
  return "";
}

// A name that is not in the file deletes nothing and is no error.
std::string CollectionFile::DeleteDisk(const std::string& name) {
  if (!usable()) return problem_;
  return Drop({name});
}

// Drops every disk not in names; an empty list empties the file, which is what PruneCollection
// asks for when the index holds no disks.
std::string CollectionFile::KeepOnly(const std::vector<std::string>& names) {
  if (!usable()) return problem_;
  const std::set<std::string> keep(names.begin(), names.end());
  std::set<std::string> gone;
  {
    // Both tables are asked, so file rows whose disk row is missing are dropped too. The names are
    // gathered first and the deletes start once this statement is finalized.
    Statement s(db_, "SELECT name FROM disks UNION SELECT DISTINCT disk FROM files");
    if (!s) return Said(db_, path_);
    while (s.Step() == SQLITE_ROW)
      if (!keep.count(s.TextAt(0))) gone.insert(s.TextAt(0));
  }
  // With nothing to drop, no write transaction is begun and other writers are not held up.
  return gone.empty() ? "" : Drop(gone);
}

std::string CollectionFile::Drop(const std::set<std::string>& names) {
  if (std::string failed = Execute("BEGIN IMMEDIATE"); !failed.empty()) return failed;
  Statement files(db_, "DELETE FROM files WHERE disk = ?1"), disks(db_, "DELETE FROM disks WHERE name = ?1");
  for (const std::string& name : names) {
    // File rows go before the disk row they refer to. Either statement failing undoes the deletes
    // for all the names.
    for (Statement* s : {&files, &disks}) {
      if (*s) s->Text(1, name);
      if (!*s || s->Step() != SQLITE_DONE) {
        std::string why = Said(db_, path_);
        Execute("ROLLBACK");
        return why;
      }
      s->Reset();
    }
  }
  return Execute("COMMIT");
}

std::vector<CollectionDisk> CollectionFile::Disks() {
  std::vector<CollectionDisk> out;
  if (!usable()) return out;
  Statement s(db_, (std::string("SELECT ") + DiskColumns + " FROM disks ORDER BY name").c_str());
  while (s && s.Step() == SQLITE_ROW) out.push_back(DiskAt(s));
  return out;
}

// Gives nothing alike for an unknown name, a file that is not open and a read that failed.
std::optional<CollectionDisk> CollectionFile::Disk(const std::string& name) {
  if (!usable()) return std::nullopt;
  Statement s(db_, (std::string("SELECT ") + DiskColumns + " FROM disks WHERE name = ?1").c_str());
  if (!s) return std::nullopt;
  s.Text(1, name);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return DiskAt(s);
}

std::vector<CollectionDisk> CollectionFile::Disks(const std::set<std::string>& names) {
  std::vector<CollectionDisk> out;
  if (!usable()) return out;
  Statement s(db_, (std::string("SELECT ") + DiskColumns + " FROM disks WHERE name = ?1").c_str());
  // The set is walked in its sorted order, so the result is in name order too; names not in the
  // file are skipped.
  for (const std::string& name : names) {
    if (!s) break;
    s.Text(1, name);
    if (s.Step() == SQLITE_ROW) out.push_back(DiskAt(s));
    s.Reset();
  }
  return out;
}

// Does not look at usable() itself, so the caller must have done so, as CurrentRows does.
std::vector<DeepRow> CollectionFile::RowsOf(const std::string& name) {
  std::vector<DeepRow> out;
  Statement s(db_, (std::string("SELECT ") + FileColumns + " FROM files WHERE disk = ?1 ORDER BY rowid").c_str());
  if (!s) return out;
  s.Text(1, name);
  while (s.Step() == SQLITE_ROW) out.push_back(RowAt(s));
  return out;
}

// Nothing means the disk has no rows that count; an empty list means that it counts and has no
// files.
std::optional<std::vector<DeepRow>> CollectionFile::CurrentRows(const std::string& name, const std::string& fingerprint) {
  if (!usable()) return std::nullopt;
  // One read transaction: the disk row and its rows as one commit left them.
  if (!Execute("BEGIN").empty()) return std::nullopt;
  std::optional<std::vector<DeepRow>> out;
  if (HasCurrentRows(name, fingerprint)) out = RowsOf(name);
  Execute("COMMIT");
  return out;
}

// Rows count while the listing stored with them equals the fingerprint of the disk's records as
// they are now. An empty stored listing never counts, even against an empty fingerprint.
bool CollectionFile::HasCurrentRows(const std::string& name, const std::string& fingerprint) {
  std::optional<CollectionDisk> d = Disk(name);
  return d && !d->listing.empty() && d->listing == fingerprint;
}

// An empty checksum is turned away at once; it would be bound as null, which equals nothing in
// SQL.
std::vector<std::string> CollectionFile::DisksOfImage(const std::string& sha256) {
  std::vector<std::string> out;
  if (!usable() || sha256.empty()) return out;
  Statement s(db_, "SELECT name FROM disks WHERE sha256 = ?1 ORDER BY name");
  if (!s) return out;
  s.Text(1, sha256);
  while (s.Step() == SQLITE_ROW) out.push_back(s.TextAt(0));
  return out;
}

std::vector<CollectionRow> CollectionFile::CurrentRows(const std::map<std::string, std::string>& fingerprints) {
  return CurrentRows(fingerprints, [](const CollectionRowView&) { return RowKeep::Whole; });
}

namespace {

// The SQL function of a scan's RowCheck: true (1) for a row that may be kept.
void CheckRow(sqlite3_context* context, int, sqlite3_value** values) {
  // The pointer given when the function was registered; the check it points to must live as long
  // as the scan.
  const auto& check = *static_cast<const RowCheck*>(Db().sqlite3_user_data(context));
  auto text = [values](int i) {
    const unsigned char* t = Db().sqlite3_value_text(values[i]);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(Db().sqlite3_value_bytes(values[i])))
             : std::string_view();
  };
  // The arguments are path, long_name, description and directory, in the order the scan's WHERE
  // clause names them. The views passed on end with this call, so a check must not keep them.
  Db().sqlite3_result_int(context, check(text(0), text(1), text(2), Db().sqlite3_value_int64(values[3]) != 0) ? 1 : 0);
}

}  // namespace

std::vector<CollectionRow> CollectionFile::CurrentRows(const std::map<std::string, std::string>& fingerprints,
                                                       const std::function<RowKeep(const CollectionRowView&)>& keep,
                                                       const RowCheck& check) {
  return CurrentRows(
      [&fingerprints](const std::string& name) -> std::optional<std::string> {
        auto at = fingerprints.find(name);
        if (at == fingerprints.end()) return std::nullopt;
        return at->second;
      },
      keep, check);
}

std::vector<CollectionRow> CollectionFile::CurrentRows(
    const std::function<std::optional<std::string>(const std::string&)>& fingerprintOf,
    const std::function<RowKeep(const CollectionRowView&)>& keep, const RowCheck& check) {
  std::vector<CollectionRow> out;
  // The check runs inside SQLite's scan: the other columns of a row it refuses are not read.
  constexpr const char* CheckName = "qz9_row_check";
  if (check && Db().sqlite3_create_function_v2(db_, CheckName, 4, SQLITE_UTF8, const_cast<RowCheck*>(&check), CheckRow,
                                          nullptr, nullptr, nullptr) != SQLITE_OK)
    return out;
  // Takes the function off the connection on every way out, so that no pointer to the caller's
  // check remains. It is declared before the statements and so runs after they are finalized;
  // SQLite will not replace a function that a running statement uses.
  struct Unregister {
    sqlite3* db;
    bool registered;
    ~Unregister() {
      if (registered) Db().sqlite3_create_function_v2(db, "qz9_row_check", 4, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  } unregister{db_, static_cast<bool>(check)};
  if (!usable() || !Execute("BEGIN").empty()) return out;
  // Each disk's stored listing; a disk's rows count while it equals the disk's fingerprint.
  std::map<std::string, std::string, std::less<>> listings;
  {
    // This query, the count and the scan share one read transaction, so a disk's listing and its
    // rows come from the same commit. A disk whose listing is null is left out, and its rows then
    // never count.
    Statement s(db_, "SELECT name, listing FROM disks");
    while (s && s.Step() == SQLITE_ROW)
      if (!s.NullAt(1)) listings.emplace(s.TextAt(0), s.TextAt(1));
  }
  // Remembers the answer for each disk, because fingerprintOf may have to hash the disk's records
  // and the table may hold a disk's rows in several separate runs.
  std::map<std::string, bool, std::less<>> current;
  auto counts = [&](const std::string& disk) {
    auto known = current.find(disk);
    if (known != current.end()) return known->second;
    auto listing = listings.find(disk);
    bool now = false;
    if (listing != listings.end()) {
      const std::optional<std::string> fingerprint = fingerprintOf(disk);
      now = fingerprint && *fingerprint == listing->second;
    }
    current.emplace(disk, now);
    return now;
  };
  // Runs parallel to out: entry i is the rowid of out[i], needed for the sort below.
  std::vector<std::int64_t> rowids;
  // Room for every row at once (400,000 rows are never moved as they grow).
  if (Statement n(db_, "SELECT count(*) FROM files"); n && n.Step() == SQLITE_ROW) {
    out.reserve(static_cast<std::size_t>(n.NumberAt(0)));
    rowids.reserve(out.capacity());
  }
  {
    // The table as it lies, by rowid: one pass over its pages, where the order of the disk
    // index would look every row up. The rows kept are put in disk order after.
    Statement s(db_, (std::string("SELECT rowid, disk, ") + FileColumns + " FROM files" +
                      (check ? std::string(" WHERE ") + CheckName + "(path, long_name, description, directory)" : "")).c_str());
    // The name of the run of rows being read; counts is asked only when it changes. The first flag
    // is needed because an empty disk name would equal this string's starting value.
    std::string disk;
    bool diskCounts = false, first = true;
    while (s && s.Step() == SQLITE_ROW) {
      const std::string_view name = s.ViewAt(1);
      if (first || name != disk) {
        disk.assign(name);
        diskCounts = counts(disk);
        first = false;
      }
      if (!diskCounts) continue;
      // Column 0 is the rowid and 1 the disk, so FileColumns starts at 2: path is 2, directory 2 +
      // 3 = 5 and description 2 + 9 = 11. The texts are valid only until the next step, so keep
      // must copy what it wants to hold.
      const CollectionRowView view{disk, s.ViewAt(2), s.ViewAt(3), s.ViewAt(4), s.ViewAt(7), s.ViewAt(11),
                                   s.NumberAt(5) != 0, static_cast<std::uint64_t>(s.NumberAt(6))};
      const RowKeep kept = keep(view);
      if (kept == RowKeep::None) continue;
      CollectionRow c;
      c.disk = disk;
      // Any other answer than Whole keeps just the path and long name and leaves the rest of the
      // row at its defaults.
      if (kept == RowKeep::Whole) {
        c.row = RowAt(s, 2);
      } else {
        c.row.path = view.path;
        c.row.longName = view.longName;
      }
      out.push_back(std::move(c));
      rowids.push_back(s.NumberAt(0));
    }
  }
  Execute("COMMIT");
  // Disk by disk in name order, each disk's rows in walk order (the order they were written).
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Afterwards order[j] is the present index of the row that belongs at place j. Rowids are
  // unique, so no two rows tie.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (int c = out[a].disk.compare(out[b].disk)) return c < 0;
    return rowids[a] < rowids[b];
  });
  // Each row moved to its place along the cycles of the order, in the one vector.
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Already in place, or put there by an earlier cycle.
    if (order[i] == i) continue;
    CollectionRow held = std::move(out[i]);
    // For rows A, B, C and order 2, 0, 1: A is held, C moves to place 0, B to place 2, and A goes
    // to place 1, giving C, A, B. Setting order[j] to j marks a place as done, so the outer loop
    // passes over it.
    for (std::size_t j = i;;) {
      const std::size_t from = order[j];
      order[j] = j;
      if (from == i) {
        out[j] = std::move(held);
        break;
      }
      out[j] = std::move(out[from]);
      j = from;
    }
  }
  return out;
}

}  // namespace qz9
