// What another user who may write the database's directory can put under its names: a FIFO,
// a device or a directory, or a symbolic link to a file only the user running the program may
// write.
#include "dbfiles/checked_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dbfiles/sales_index.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// The three files of a database and the site at which opening each one fails.
struct DatabaseFileCase {
  const char* extension;
  int openSite;
};
const DatabaseFileCase kDatabaseFiles[] = {
    {".HDR", site::HeaderOpen}, {".INX", site::IndexOpen}, {".DTA", site::DataOpen}};

// Opens SALES as the program does, the data file included; the failure it ends in, if any.
std::optional<Failure> openSales(const FileDir& d) {
  try {
    LoadedDatabase l;
    load(l, d.sales());
    if (l.refusal == LoadRefusal::None) openDataFile(l.db);
  } catch (const Failure& f) {
    return f;
  }
  return std::nullopt;
}

TEST(CheckedOpen, WhatIsNotARegularFileIsRefusedBeforeAnythingIsRead) {
  HangGuard guard;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } kinds[] = {
      {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0666); }},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const auto& file : kDatabaseFiles) {
    for (const auto& kind : kinds) {
      const std::string what = std::string(kind.what) + " as " + file.extension;
      FileDir d;
      write(d, sales(2));
      const fs::path path = d.dir.path / (std::string("SALES") + file.extension);
      fs::remove(path);
      kind.make(path);
      const std::optional<Failure> f = openSales(d);
      ASSERT_TRUE(f) << what;
      EXPECT_EQ(f->code, failure_code::NotARegularFile) << what;
      EXPECT_EQ(f->location, file.openSite) << what;
      EXPECT_EQ(f->file, path.string()) << what;
    }
  }
}

// A link planted in a directory everyone may write to, as /tmp is: owned by linkOwner and
// leading to a file of targetOwner, the program run by runner.
struct LinkCase {
  unsigned runner, linkOwner, targetOwner;
  bool followed;
};

TEST(CheckedOpen, ALinkIsFollowedOnlyWhenItsOwnerIsTheUserTheFilesOwnerOrRoot) {
  const LinkCase cases[] = {
      {0, 1000, 0, false},     // another user's link to root's file
      {0, 1000, 1001, false},  // to a third user's file
      {0, 1000, 1000, true},   // to the link owner's own file
      {0, 0, 1000, true},      // the user's own link
      {1000, 1001, 1000, false},
      {1000, 1000, 0, true},
      {1000, 0, 1001, true},  // root's
  };
  for (const auto& file : kDatabaseFiles) {
    for (const LinkCase& c : cases) {
      const std::string what = std::string(file.extension) + " run by " + std::to_string(c.runner) + ", link of " +
                               std::to_string(c.linkOwner) + " to a file of " + std::to_string(c.targetOwner);
      FileDir d;
      write(d, sales(2));
      chmod(d.dir.path.c_str(), 01777);
      const std::string name = std::string("SALES") + file.extension;
      fs::create_directory(d.dir.path / "victim");
      fs::rename(d.dir.path / name, d.dir.path / "victim" / name);
      const fs::path target = d.dir.path / "victim" / name;
      for (const char* each : {"SALES.HDR", "SALES.INX", "SALES.DTA", "victim/SALES.HDR", "victim/SALES.INX", "victim/SALES.DTA"})
        chmod(d.path(each).c_str(), 0666);
      chown(target.c_str(), c.targetOwner, c.targetOwner);
      fs::create_symlink(target, d.dir.path / name);
      lchown(d.path(name).c_str(), c.linkOwner, c.linkOwner);
      const std::string before = d.read("victim/" + name);

      std::optional<Failure> f;
      {
        EffectiveUser as(c.runner);
        f = openSales(d);
      }
      if (c.followed) {
        EXPECT_FALSE(f) << what << ": failed with " << f->code;
      } else {
        ASSERT_TRUE(f) << what << ": followed";
        EXPECT_EQ(f->code, failure_code::UnsafeLink) << what;
        EXPECT_EQ(f->location, file.openSite) << what;
        EXPECT_EQ(f->file, d.path(name)) << what;
      }
      EXPECT_EQ(d.read("victim/" + name), before) << what;
    }
  }
}

TEST(CheckedOpen, ALinkAnotherUserPointsElsewhereDuringTheOpenNeverOpensTheVictimsFile) {
  // The other user switches the name between a link to their own file, which may be followed,
  // and one to the victim's, which may not: whatever the moment, the file opened is one that
  // was checked.
  FileDir d;
  d.write("mine", "attacker");
  d.write("victims", "victim");
  chown(d.path("mine").c_str(), 1000, 1000);
  fs::create_symlink(d.path("mine"), d.dir.path / "to-mine");
  fs::create_symlink(d.path("victims"), d.dir.path / "to-victims");
  lchown(d.path("to-mine").c_str(), 1000, 1000);
  lchown(d.path("to-victims").c_str(), 1000, 1000);
  const std::string name = d.path("SALES.DTA");
  link(d.path("to-mine").c_str(), name.c_str());
  std::atomic<bool> done = false;
  std::thread other([&] {
    for (int i = 0; !done; ++i) {
      link(d.path(i % 2 ? "to-mine" : "to-victims").c_str(), (name + ".new").c_str());
      rename((name + ".new").c_str(), name.c_str());
    }
  });
  struct stat victims {};
  stat(d.path("victims").c_str(), &victims);
  // Until both have been seen often enough to show the name changing meanwhile.
  int opened = 0, refused = 0;
  for (int i = 0; i < 100000 && (opened < 500 || refused < 500); ++i) {
    try {
      const CheckedFile f = openCheckedFile(name, O_RDWR, site::DataOpen, systemFileCalls());
      ++opened;
      struct stat st {};
      fstat(f.fd.get(), &st);
      EXPECT_NE(st.st_ino, victims.st_ino) << "opened the victim's file";
    } catch (const Failure& f) {
      ++refused;
      EXPECT_TRUE(f.code == failure_code::UnsafeLink || f.code == failure_code::FileReplaced) << f.code;
    }
  }
  done = true;
  other.join();
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace tablorix::testing
