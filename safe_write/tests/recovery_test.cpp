#include "regular_file/descriptor.hpp"
#include "safe_write/file_id.hpp"
#include "safe_write/recovery.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/scoped_variable.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
namespace recovery = safe_write::recovery;

// A file to keep copies of, with the folders for copies named by the environment.
struct Place
{
    tarnwick_testing::TempFolder dir;
    fs::path cache = dir.path() / "cache";
    fs::path copies = cache / "tarnwick" / "recovery";
    fs::path tmp = dir.make_dir("tmp");
    tarnwick_testing::ScopedVariable cache_variable{"XDG_CACHE_HOME", cache.string()};
    tarnwick_testing::ScopedVariable tmp_variable{"TMPDIR", tmp.string()};
    fs::path file = dir.write("game/a.nut", "local a = 1\n");
    safe_write::FileId id = identify(file);

    static safe_write::FileId identify(const fs::path& path)
    {
        const regular_file::Descriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return safe_write::identify(opened.get()).value();
    }
};

TEST(RecoveryCopy, IsKeptBesideARecordOfTheFileItWasMadeFrom)
{
    const Place place;
    const std::expected<fs::path, recovery::Failure> copy = recovery::keep(place.id, "old text\n", place.file);
    ASSERT_TRUE(copy.has_value()) << copy.error().text();
    EXPECT_EQ(*copy, place.copies / place.id.name());
    EXPECT_EQ(tarnwick_testing::read_file(*copy), "old text\n");
    EXPECT_EQ(fs::read_symlink(copy->string() + ".from"), place.file);

    const recovery::Search found = recovery::find(place.id);
    EXPECT_EQ(found.copy, copy);
    EXPECT_FALSE(found.blocking.has_value());

    recovery::remove(*copy);
    EXPECT_TRUE(fs::is_empty(place.copies));
    EXPECT_FALSE(recovery::find(place.id).copy.has_value());
}

TEST(RecoveryCopy, AnyOtherEntryUnderItsNameBlocksTheFile)
{
    struct Case
    {
        std::string_view name;
        // Puts the entry at `entry`, with `elsewhere` free for what it needs.
        std::function<void(const fs::path& entry, const fs::path& elsewhere)> plant;
        std::string_view why;
        bool needs_root = false;
    };

    const Case cases[] = {
        {"a hard link to another file",
         [](const fs::path& entry, const fs::path& elsewhere)
         {
             std::ofstream(elsewhere / "kept") << "kept\n";
             fs::create_hard_link(elsewhere / "kept", entry);
         },
         "has more than one link"},
        {"a symbolic link to a file",
         [](const fs::path& entry, const fs::path& elsewhere)
         {
             std::ofstream(elsewhere / "kept") << "kept\n";
             fs::create_symlink(elsewhere / "kept", entry);
         },
         "is a symbolic link"},
        {"a dangling symbolic link",
         [](const fs::path& entry, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "missing", entry); },
         "is a symbolic link"},
        {"a FIFO",
         [](const fs::path& entry, const fs::path&) { ::mkfifo(entry.c_str(), 0600); },
         "is not a regular file"},
        {"a folder",
         [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); },
         "is not a regular file"},
        {"a file of another user",
         [](const fs::path& entry, const fs::path&)
         {
             std::ofstream(entry) << "planted\n";
             ::chown(entry.c_str(), tarnwick_testing::unprivileged_id, tarnwick_testing::unprivileged_id);
         },
         "belongs to another user",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0)
        {
            continue;
        }
        const Place place;
        fs::create_directories(place.copies);
        fs::permissions(place.copies, fs::perms::owner_all);
        const fs::path entry = place.copies / place.id.name();
        c.plant(entry, place.dir.make_dir("elsewhere"));

        const recovery::Search found = recovery::find(place.id);
        EXPECT_FALSE(found.copy.has_value());
        ASSERT_TRUE(found.blocking.has_value());
        EXPECT_EQ(found.blocking->text(), entry.string() + ": not taken for a recovery copy: " + std::string(c.why));
        EXPECT_TRUE(found.passed_over.empty());
    }
}

} // namespace
