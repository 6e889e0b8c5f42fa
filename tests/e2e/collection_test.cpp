// The collection file qz9-import writes, as a user queries it: images with trees of folders
// made by mkfs.fat and mtools, the rows judged by mdir -/ and sha256sum, the disk rows by
// sha256sum, sha1sum, md5sum and stat, all read with sqlite3; a second run, missing rows, the
// same image under another name, an update, --refresh of stale rows and of a vanished image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "session.h"

namespace qz9::e2e {
namespace {

const std::string Import = std::string(QZ9_PROGRAM_DIR) + "/qz9-import";

class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v sqlite3 && command -v mdir && command -v mkfs.fat && command -v sha256sum").status != 0)
      GTEST_SKIP() << "sqlite3, mtools, mkfs.fat and sha256sum are needed";
    ws.PlaceParameterFile("c");
    ws.Folder("images");
  }

  // A 1.44M image holding a tree four folders deep, with the label TOOLS144.
  std::string MakeTree(const std::string& name) {
    const std::string image = ws.PathOf("images/" + name);
    const std::string script =
        "set -e; cd " + ShellQuote(ws.PathOf("images")) + "; mkfs.fat -C -n TOOLS144 " + ShellQuote(image) +
        " 1440 >/dev/null; printf 'grep' > GREP.EXE; printf 'read me first' > README.TXT;"
        " printf 'the bottom' > LAST.TXT;"
        " mmd -i " + ShellQuote(image) + " ::TOOLS ::TOOLS/BIN ::TOOLS/BIN/DEEP ::TOOLS/BIN/DEEP/ER;"
        " mcopy -i " + ShellQuote(image) + " GREP.EXE ::TOOLS/BIN/;"
        " mcopy -i " + ShellQuote(image) + " LAST.TXT ::TOOLS/BIN/DEEP/ER/;"
        " mcopy -i " + ShellQuote(image) + " README.TXT ::; rm GREP.EXE README.TXT LAST.TXT";
    CommandResult made = RunCommand(script);
    EXPECT_EQ(made.status, 0) << made.output;
    return image;
  }

  CommandResult Run(const std::string& args) {
    return RunCommand("cd " + ShellQuote(ws.PathOf("c")) + " && " + ShellQuote(Import) + " " + args + " 2>&1");
  }
  std::string Sql(const std::string& statement) {
    CommandResult r = RunCommand("sqlite3 -batch " + ShellQuote(ws.PathOf("c/QZ9.db")) + " " + ShellQuote(statement));
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
  }
  // The first word of a tool's answer about a file.
  std::string Tool(const std::string& tool, const std::string& path) {
    std::string out = RunCommand(tool + " " + ShellQuote(path)).output;
    return out.substr(0, out.find_first_of(" \n"));
  }
  // mdir's paths of every file and folder, as the collection file writes them.
  std::string MdirPaths(const std::string& image) {
    std::vector<std::string> paths;
    for (std::string line : Lines(RunCommand("mdir -/ -a -b -i " + ShellQuote(image)).output)) {
      if (line.rfind("::/", 0) != 0) continue;
      line = line.substr(3);
      if (!line.empty() && line.back() == '/') line.pop_back();
      std::replace(line.begin(), line.end(), '/', '\\');
      paths.push_back(line);
    }
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const std::string& p : paths) out += p + "\n";
    return out;
  }

  Workspace ws;
};

TEST_F(Collection, AnImportWritesEveryFileOfTheTreeAndWhereTheImageLies) {
  const std::string image = MakeTree("tools.img");
  CommandResult r = Run("../images/tools.img");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Lines(r.output)[0], "added TOOLS144 ../images/tools.img 3 entries");
  EXPECT_EQ(Sql("PRAGMA user_version; PRAGMA journal_mode"), "1\nwal\n");
  // Every file and folder at any depth, as mdir -/ lists them.
  EXPECT_EQ(Sql("SELECT path FROM files WHERE disk = 'TOOLS144' AND in_archive IS NULL ORDER BY path"), MdirPaths(image));
  EXPECT_EQ(Sql("SELECT directory, size FROM files WHERE path IN ('TOOLS\\BIN\\DEEP\\ER', 'TOOLS\\BIN\\DEEP\\ER\\LAST.TXT') "
                "ORDER BY path"),
            "1|0\n0|10\n");
  // A file's checksum is that of its bytes as mtype gives them.
  const std::string grep = RunCommand("mtype -i " + ShellQuote(image) + " ::TOOLS/BIN/GREP.EXE | sha256sum").output.substr(0, 64);
  EXPECT_EQ(Sql("SELECT sha256 FROM files WHERE path = 'TOOLS\\BIN\\GREP.EXE'"), grep + "\n");
  // The disk: its label, where its image lies and the image's checksums.
  const std::string absolute = std::filesystem::canonical(image).string();
  EXPECT_EQ(Sql("SELECT name, label, image, format, image_size FROM disks"),
            "TOOLS144|TOOLS144|" + absolute + "|raw|1474560\n");
  EXPECT_EQ(Sql("SELECT sha256, sha1, md5 FROM disks"),
            Tool("sha256sum", image) + "|" + Tool("sha1sum", image) + "|" + Tool("md5sum", image) + "\n");
  EXPECT_EQ(Sql("SELECT count(*) FROM disks WHERE read_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*'"), "1\n");
}

// qz9-find's batch form over what qz9-import wrote: rows found by their path alone, by their
// exact size beside a name pattern; rows of a disk the index does not hold (written with
// sqlite3) and an emptied collection file show nothing of theirs, the records stay.
TEST_F(Collection, FindSearchesTheRowsOfTheDisksTheIndexHoldsAndNoOthers) {
  MakeTree("tools.img");
  ASSERT_EQ(Run("../images/tools.img").status, 0);
  auto find = [&](const std::string& args) {
    return RunCommand("cd " + ShellQuote(ws.PathOf("c")) + " && " + ShellQuote(std::string(QZ9_PROGRAM_DIR) + "/qz9-find") +
                      " " + args + " 2>&1");
  };
  CommandResult r = find("deep");
  EXPECT_EQ(r.status, 0) << r.output;
  // DEEP by its name, ER and LAST.TXT by their paths alone; each line ends with the path.
  const std::vector<std::string> deep = Lines(r.output);
  ASSERT_EQ(deep.size(), 3u) << r.output;
  EXPECT_EQ(deep[0].substr(0, 12) + "|" + deep[0].substr(deep[0].rfind(' ') + 1), "DEEP        |TOOLS\\BIN\\DEEP");
  EXPECT_EQ(deep[1].substr(0, 12) + "|" + deep[1].substr(deep[1].rfind(' ') + 1), "ER          |TOOLS\\BIN\\DEEP\\ER");
  EXPECT_EQ(deep[2].substr(0, 12) + "|" + deep[2].substr(deep[2].rfind(' ') + 1),
            "LAST    .TXT|TOOLS\\BIN\\DEEP\\ER\\LAST.TXT");
  r = find("--format csv 'size=10' '*.txt'");
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(Lines(r.output).size(), 2u) << r.output;
  EXPECT_NE(Lines(r.output)[1].find(",10,file,TOOLS\\BIN\\DEEP\\ER\\LAST.TXT,"), std::string::npos) << r.output;
  // A disk the index does not hold, its listing that of TOOLS144: none of its rows.
  Sql("INSERT INTO disks(name, listing) SELECT 'GHOST', listing FROM disks WHERE name = 'TOOLS144';"
      "INSERT INTO files(disk, path, directory, size, time) VALUES"
      " ('GHOST', 'TOOLS\\BIN\\GHOSTLY.TXT', 0, 10, '1994-01-01T00:00:00'), ('GHOST', 'README.TXT', 0, 13, NULL)");
  r = find("ghostly");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output, "");
  r = find("--format csv 'size=10'");
  ASSERT_EQ(Lines(r.output).size(), 2u) << r.output;
  // Emptied: the records alone, without the collection's columns filled.
  Sql("DELETE FROM files; DELETE FROM disks");
  r = find("deep");
  EXPECT_EQ(r.status, 1) << r.output;
  r = find("--format csv readme");
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(Lines(r.output).size(), 2u) << r.output;
  EXPECT_EQ(Lines(r.output)[1].substr(0, 20), "README.TXT,TOOLS144,");
  EXPECT_EQ(Lines(r.output)[1].substr(Lines(r.output)[1].size() - 5), ",,,,\r");
}

TEST_F(Collection, ASecondRunWritesNothingAndMissingRowsAreWrittenAgain) {
  MakeTree("tools.img");
  ASSERT_EQ(Run("../images/tools.img").status, 0);
  const std::string rows = Sql("SELECT * FROM files ORDER BY rowid");
  const std::string disk = Sql("SELECT * FROM disks");
  CommandResult again = Run("../images/tools.img");
  EXPECT_EQ(Lines(again.output)[0], "unchanged TOOLS144 ../images/tools.img");
  EXPECT_EQ(Sql("SELECT * FROM files ORDER BY rowid"), rows);
  EXPECT_EQ(Sql("SELECT * FROM disks"), disk);
  // A collection file lost: the disk is unchanged, and its rows come back.
  for (const char* name : {"QZ9.db", "QZ9.db-wal", "QZ9.db-shm"}) std::filesystem::remove(ws.PathOf(std::string("c/") + name));
  const std::string records = ws.ReadFile("c/QZ9.dta");
  CommandResult rebuilt = Run("../images/tools.img");
  EXPECT_EQ(Lines(rebuilt.output)[0], "unchanged TOOLS144 ../images/tools.img");
  EXPECT_EQ(Sql("SELECT * FROM files ORDER BY rowid"), rows);
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), records);
}

TEST_F(Collection, TheSameImageUnderAnotherNameIsTheDiskAlreadyCatalogued) {
  const std::string image = MakeTree("tools.img");
  ASSERT_EQ(Run("--name file ../images/tools.img").status, 0);
  std::filesystem::copy_file(image, ws.PathOf("images/copy.img"));
  const std::string index = ws.ReadFile("c/QZ9.dt2");
  CommandResult same = Run("--name file ../images/copy.img");
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_EQ(Lines(same.output)[0], "unchanged TOOLS ../images/copy.img (same image)");
  EXPECT_EQ(ws.ReadFile("c/QZ9.dt2"), index);
  CommandResult json = RunCommand("cd " + ShellQuote(ws.PathOf("c")) + " && " + ShellQuote(Import) +
                                  " --name file --json ../images/copy.img | head -1 | python3 -c "
                                  "'import json,sys; o=json.load(sys.stdin); print(o[\"status\"], o[\"name\"], o[\"same image\"], o[\"sha256\"])'");
  EXPECT_EQ(json.output, "unchanged TOOLS True " + Tool("sha256sum", image) + "\n");
  // --keep-copies adds it all the same, with rows of its own.
  CommandResult kept = Run("--name file --keep-copies ../images/copy.img");
  EXPECT_EQ(Lines(kept.output)[0], "added COPY ../images/copy.img 3 entries");
  EXPECT_EQ(Sql("SELECT name, image FROM disks ORDER BY name"),
            "COPY|" + std::filesystem::canonical(ws.PathOf("images/copy.img")).string() + "\nTOOLS|" +
                std::filesystem::canonical(image).string() + "\n");
}

TEST_F(Collection, AnUpdateWritesTheNewRowsAndARefreshBringsStaleRowsBack) {
  const std::string image = MakeTree("tools.img");
  ASSERT_EQ(Run("../images/tools.img").status, 0);
  auto put = [&](const std::string& target) {
    ASSERT_EQ(RunCommand("printf 'new' > " + ShellQuote(ws.PathOf("NEW.TXT")) + " && mcopy -i " + ShellQuote(image) + " " +
                         ShellQuote(ws.PathOf("NEW.TXT")) + " " + target)
                  .status,
              0);
  };
  // A file added below the root: the records stay as they are, the rows follow the image.
  put("::TOOLS/NEW.TXT");
  const std::string records = ws.ReadFile("c/QZ9.dta");
  CommandResult below = Run("../images/tools.img");
  EXPECT_EQ(Lines(below.output)[0], "unchanged TOOLS144 ../images/tools.img");
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), records);
  EXPECT_EQ(Sql("SELECT path FROM files WHERE disk = 'TOOLS144' AND in_archive IS NULL ORDER BY path"), MdirPaths(image));
  EXPECT_EQ(Sql("SELECT sha256 FROM disks"), Tool("sha256sum", image) + "\n");
  // One added to the root: the update merges it and writes the rows.
  put("::NEW.TXT");
  CommandResult updated = Run("--update ../images/tools.img");
  EXPECT_EQ(Lines(updated.output)[0], "updated TOOLS144 ../images/tools.img +1 -0");
  EXPECT_EQ(Sql("SELECT path FROM files WHERE disk = 'TOOLS144' AND in_archive IS NULL ORDER BY path"), MdirPaths(image));
  // Current rows: a refresh finds nothing to do.
  CommandResult none = Run("--refresh");
  EXPECT_EQ(Lines(none.output)[0], "0 images: 0 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over");

  // A record changed behind the collection file's back (README.TXT's size) makes its rows stale;
  // the refresh reads the image again, puts the record back and writes the rows anew.
  const std::string merged = ws.ReadFile("c/QZ9.dta");
  std::string changed = merged;
  const std::size_t at = changed.find("README  .TXT");
  ASSERT_NE(at, std::string::npos);
  changed.replace(at - at % 82 + 74, 6, "  9999");
  ws.WriteFile("c/QZ9.dta", changed);
  const std::string rows = Sql("SELECT path, sha256 FROM files ORDER BY rowid");
  CommandResult refreshed = Run("--refresh");
  EXPECT_EQ(Lines(refreshed.output)[0], "refreshed TOOLS144 " + std::filesystem::canonical(image).string())
      << refreshed.output;
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), merged);
  EXPECT_EQ(Sql("SELECT path, sha256 FROM files ORDER BY rowid"), rows);
  EXPECT_EQ(Lines(Run("--refresh").output)[0].rfind("0 images", 0), 0u);

  // Stale again, with the image gone: said, and nothing changes.
  ws.WriteFile("c/QZ9.dta", changed);
  std::filesystem::rename(image, ws.PathOf("images/moved.img"));
  CommandResult gone = Run("--refresh");
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(Lines(gone.output)[0], "skipped TOOLS144: the image is no longer at " + ws.PathOf("images/tools.img"));
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), changed);
}

TEST_F(Collection, AnArchivesMembersAreRowsAndItsFileIdDizFillsItsBlankDescription) {
  const std::string image = ws.PathOf("images/zips.img");
  const std::string script =
      "set -e; cd " + ShellQuote(ws.PathOf("images")) + "; mkfs.fat -C -n ZIPS " + ShellQuote(image) +
      " 1440 >/dev/null; mkdir -p in/SUB; printf 'grep' > in/GREP.EXE; printf 'deep' > in/SUB/DEEP.TXT;"
      " printf 'Text tools for every day of the week, and more\r\nSecond line\r\n' > in/FILE_ID.DIZ;"
      " (cd in && zip -q -r ../UTILS.ZIP GREP.EXE SUB FILE_ID.DIZ && zip -q ../PLAIN.ZIP GREP.EXE && zip -q ../OWN.ZIP FILE_ID.DIZ);"
      " printf 'OWN.ZIP its own words\r\n' > DESCRIPT.ION;"
      " mcopy -i " + ShellQuote(image) + " UTILS.ZIP PLAIN.ZIP OWN.ZIP DESCRIPT.ION ::";
  ASSERT_EQ(RunCommand(script).status, 0);
  ASSERT_EQ(Run("../images/zips.img").status, 0);
  // The members, as unzip lists them, under the archive's path.
  std::string members;
  for (const std::string& name : Lines(RunCommand("unzip -Z1 " + ShellQuote(ws.PathOf("images/UTILS.ZIP")) + " | LC_ALL=C sort").output)) {
    std::string path = name;
    if (!path.empty() && path.back() == '/') path.pop_back();
    std::replace(path.begin(), path.end(), '/', '\\');
    members += "UTILS.ZIP\\" + path + "\n";
  }
  EXPECT_EQ(Sql("SELECT path FROM files WHERE in_archive = 'UTILS.ZIP' ORDER BY path"), members);
  EXPECT_EQ(Sql("SELECT sha256 FROM files WHERE path = 'UTILS.ZIP\\GREP.EXE'"),
            RunCommand("unzip -p " + ShellQuote(ws.PathOf("images/UTILS.ZIP")) + " GREP.EXE | sha256sum").output.substr(0, 64) + "\n");
  // The record descriptions (bytes 30 to 65): FILE_ID.DIZ's first line cut to 36 for UTILS.ZIP,
  // none for an archive without one, DESCRIPT.ION's words kept for OWN.ZIP.
  const std::string records = ws.ReadFile("c/QZ9.dta");
  auto description = [&records](const std::string& name12) {
    const std::size_t at = records.find(name12);
    return at == std::string::npos ? std::string("(none)") : records.substr(at + 30, 36);
  };
  EXPECT_EQ(description("UTILS   .ZIP"), std::string("Text tools for every day of the week, and more").substr(0, 36));
  EXPECT_EQ(description("PLAIN   .ZIP"), std::string(36, ' '));
  EXPECT_EQ(description("OWN     .ZIP"), "its own words" + std::string(23, ' '));
}

TEST_F(Collection, ACatalogueOnADisketteDataDriveHasNone) {
  MakeTree("tools.img");
  ASSERT_EQ(RunCommand("mkfs.fat -C " + ShellQuote(ws.PathOf("images/data.img")) + " 1440 >/dev/null").status, 0);
  ws.PlaceParameterFile("c", {{13, "A:"}});
  CommandResult r = Run("--drive A=../images/data.img ../images/tools.img");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Lines(r.output)[0], "added TOOLS144 ../images/tools.img 3 entries");
  // The catalogue's files on the diskette, as mdir lists them; no collection file anywhere.
  const std::string listed = RunCommand("mdir -b -i " + ShellQuote(ws.PathOf("images/data.img")) + " ::").output;
  EXPECT_NE(listed.find("QZ9.DTA"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("QZ9.DB"), std::string::npos) << listed;
  EXPECT_FALSE(ws.Exists("c/QZ9.db"));
  EXPECT_FALSE(ws.Exists("images/QZ9.db"));
  CommandResult refresh = Run("--drive A=../images/data.img --refresh");
  EXPECT_NE(refresh.output.find("not on a file drive"), std::string::npos) << refresh.output;
}

TEST_F(Collection, ANewerCollectionFileIsLeftAloneAndSaidOnce) {
  MakeTree("tools.img");
  MakeTree("other.img");
  ASSERT_EQ(Run("../images/tools.img").status, 0);
  Sql("PRAGMA user_version = 99");
  const std::string before = Sql("SELECT * FROM disks; SELECT count(*) FROM files");
  CommandResult r = Run("--name file ../images/tools.img ../images/other.img");
  EXPECT_EQ(r.status, 0) << r.output;
  std::size_t said = 0;
  for (const std::string& line : Lines(r.output)) said += line.find("newer version") != std::string::npos;
  EXPECT_EQ(said, 1u) << r.output;
  EXPECT_EQ(Sql("SELECT * FROM disks; SELECT count(*) FROM files"), before);
}

}  // namespace
}  // namespace qz9::e2e
