/*
 * These tests check what a temporary file leaves in its folder once the object is gone. Each case
 * creates one in a folder that already holds b.nut, writes to its descriptor, then publishes,
 * names or drops it. The folder is read only after the object's destruction, since unpublished
 * files have to disappear by then.
 */
#include "safe_write/temporary_file.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using safe_write::temporary_file::TemporaryFile;

// The names in the folder with what each file holds.
std::set<std::pair<std::string, std::string>> contents_of(const fs::path& dir)
{
    // Pairs of name and content in a set, so the order of listing does not matter and an
    // overwritten file is told from an untouched one.
    std::set<std::pair<std::string, std::string>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    {
        found.emplace(entry.path().filename().string(), tarnwick_testing::read_file(entry.path()));
    }
    return found;
}

TEST(TemporaryFile, LeavesNothingButWhatIsPublished)
{
    using Contents = std::set<std::pair<std::string, std::string>>;

    struct Case
    {
        std::string_view name;
        // What is done with the file, filled with "new", in the folder `dir`, whose path it was made with; returns
        // the folder to look at afterwards.
        std::function<fs::path(TemporaryFile& file, const fs::path& dir)> act;
        // What the returned folder must hold, names and contents, with nothing besides.
        Contents left;
    };

    const Case cases[] = {
        {"published under a free name",
         [](TemporaryFile& file, const fs::path& dir)
         {
             EXPECT_TRUE(file.publish(dir / "a.nut").has_value());
             return dir;
         },
         {{"a.nut", "new"}, {"b.nut", "old"}}},
        {"published over a file",
         [](TemporaryFile& file, const fs::path& dir)
         {
             // The name is taken, and publishing replaces that file's content instead of failing.
             EXPECT_TRUE(file.publish(dir / "b.nut").has_value());
             return dir;
         },
         {{"b.nut", "new"}}},
        {"dropped", [](TemporaryFile&, const fs::path& dir) { return dir; }, {{"b.nut", "old"}}},
        {"named and dropped",
         [](TemporaryFile& file, const fs::path& dir)
         {
             EXPECT_TRUE(file.name().has_value());
             // The two entries are b.nut and the file under the name it has just been given;
             // dropping it must then remove that name.
             EXPECT_EQ(contents_of(dir).size(), 2U);
             return dir;
         },
         {{"b.nut", "old"}}},
        // The folder is held from the start, not looked up again by its path.
        {"published after its folder was renamed and another put in its place",
         [](TemporaryFile& file, const fs::path& dir)
         {
             // After this, `dir` is a new, empty folder at the old path. The path passed to
             // publish names that one, yet a.nut has to appear in `moved`.
             fs::rename(dir, dir.parent_path() / "moved");
             fs::create_directory(dir);
             EXPECT_TRUE(file.publish(dir / "a.nut").has_value());
             EXPECT_TRUE(fs::is_empty(dir));
             return dir.parent_path() / "moved";
         },
         {{"a.nut", "new"}, {"b.nut", "old"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tarnwick_testing::TempFolder dir;
        const fs::path folder = dir.make_dir("f");
        dir.write("f/b.nut", "old");
        // Declared outside the block below so that it outlives the temporary file.
        fs::path looked_at;
        {
            // The inner block sets the moment of destruction: the file goes at its closing brace,
            // before the contents are compared.
            std::expected<TemporaryFile, std::error_code> file = TemporaryFile::create(folder);
            ASSERT_TRUE(file.has_value()) << file.error().message();
            // Written straight to the descriptor, so there is no buffer to flush before
            // publishing.
            ASSERT_EQ(::write(file->get(), "new", 3), 3);
            looked_at = c.act(*file, folder);
        }
        // What is left once the file is gone.
        EXPECT_EQ(contents_of(looked_at), c.left);
    }
}

// The missing folder is not created on the way; the error comes from create itself, before there
// is any object to use.
TEST(TemporaryFile, IsNotMadeWhereItsFolderIsMissing)
{
    tarnwick_testing::TempFolder dir;
    EXPECT_EQ(TemporaryFile::create(dir.path() / "missing").error(), std::errc::no_such_file_or_directory);
}

} // namespace
