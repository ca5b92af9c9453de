/*
 * These tests pin down where recovery copies of a file are kept, how a later search finds them,
 * and which folders and entries are refused. A test points XDG_CACHE_HOME and TMPDIR into a
 * temporary folder, takes a FileId from an open file, and hands it to keep and find, which agree
 * on a path through the id's name. The first tests run as the current user in folders of their
 * own. The last one needs root: it lays out folders of several users, then searches and keeps as
 * an unprivileged user and compares one text report. The environment must be set before either
 * call and stay set until both are done.
 */
#include "regular_file/descriptor.hpp"
#include "safe_write/file_id.hpp"
#include "safe_write/recovery.hpp"
#include "tarnwick_testing/file.hpp"
#include "tarnwick_testing/scoped_variable.hpp"
#include "tarnwick_testing/temp_folder.hpp"
#include "tarnwick_testing/unprivileged.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
namespace recovery = safe_write::recovery;

// A file to keep copies of, with the folders for copies named by the environment.
struct Place
{
    // Declared first because the initialisers below use it in order, so it is also destroyed last,
    // after the variables that name paths in it.
    tarnwick_testing::TempFolder dir;
    // Only a path: unlike `tmp`, nothing makes this folder here, so a test that needs it makes it,
    // or relies on keep to do so.
    fs::path cache = dir.path() / "cache";
    fs::path copies = cache / "tarnwick" / "recovery";
    fs::path tmp = dir.make_dir("tmp");
    tarnwick_testing::ScopedVariable cache_variable{"XDG_CACHE_HOME", cache.string()};
    tarnwick_testing::ScopedVariable tmp_variable{"TMPDIR", tmp.string()};
    fs::path file = dir.write("game/a.nut", "local a = 1\n");
    // Must stay below `file`, which has to exist on disk before it can be opened and identified.
    safe_write::FileId id = identify(file);

    // Static, so that RecoveryTrust can identify a file without building a Place and changing the
    // environment.
    static safe_write::FileId identify(const fs::path& path)
    {
        // The id comes from an open descriptor, not from the path; value() throws if there is no
        // id, which fails the test at once.
        const regular_file::Descriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return safe_write::identify(opened.get()).value();
    }
};

// Follows one copy through its whole life: kept, found again by id alone, then removed.
TEST(RecoveryCopy, IsKeptBesideARecordOfTheFileItWasMadeFrom)
{
    const Place place;
    const std::expected<fs::path, recovery::Failure> copy = recovery::keep(place.id, "old text\n", place.file);
    ASSERT_TRUE(copy.has_value()) << copy.error().text();
    // The copy's name is the id's name, with nothing added, which is what lets find work without
    // knowing the file's path.
    EXPECT_EQ(*copy, place.copies / place.id.name());
    EXPECT_EQ(tarnwick_testing::read_file(*copy), "old text\n");
    // The record is a symbolic link next to the copy, whose target is the path of the original;
    // read_symlink reads that target without following it.
    EXPECT_EQ(fs::read_symlink(copy->string() + ".from"), place.file);

    const recovery::Search found = recovery::find(place.id);
    EXPECT_EQ(found.copy, copy);
    EXPECT_FALSE(found.blocking.has_value());

    // Only the copy's path is passed, yet the folder must end up empty, so remove has to take the
    // ".from" link away too.
    recovery::remove(*copy);
    // The folder itself has to remain, as is_empty throws on a missing path.
    EXPECT_TRUE(fs::is_empty(place.copies));
    EXPECT_FALSE(recovery::find(place.id).copy.has_value());
}

// Plants copies by hand instead of through keep, so that the search is tested on its own,
// including its order of folders.
TEST(RecoveryCopy, IsFoundUnderTheFilesNameInEitherFolder)
{
    struct Case
    {
        std::string_view name;
        // Where copies are put, relative to the folders of copies, given the file's copy name.
        std::function<std::vector<fs::path>(const Place& at, const std::string& name)> plant;
        // Which of them is found, if any.
        std::optional<std::size_t> found;
    };

    // In the temporary folder the copies sit one level down, in a folder named after the effective
    // user: for user 1000 it is tmp/tarnwick-recovery-1000.
    const auto tmp_copies = [](const Place& at) { return at.tmp / fmt::format("tarnwick-recovery-{}", ::geteuid()); };
    const Case cases[] = {
        {"in the cache folder",
         [](const Place& at, const std::string& name) { return std::vector{at.copies / name}; },
         0},
        {"in the temporary folder, the cache folder holding none",
         [&](const Place& at, const std::string& name)
         {
             // Makes the cache's folder of copies but leaves it empty, so the search must go on
             // past a folder that exists and holds nothing.
             fs::create_directories(at.copies);
             return std::vector{tmp_copies(at) / name};
         },
         0},
        {"in both, the cache folder's first",
         [&](const Place& at, const std::string& name) {
             // Both paths carry the right name; `found` is 0, the index of the cache path, so the
             // temporary folder must not win.
             return std::vector{at.copies / name, tmp_copies(at) / name};
         },
         0},
        {"of another file only",
         [&](const Place& at, const std::string& name) {
             // The first name is the wanted one with a "0" appended, so a search that matched only
             // the start of a name would wrongly take it.
             return std::vector{at.copies / (name + "0"), tmp_copies(at) / "1-2-3"};
         },
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new Place for each case, so that copies planted by one case cannot be found by the
        // next.
        const Place place;
        const std::vector<fs::path> copies = c.plant(place, place.id.name());
        for (const fs::path& copy : copies)
        {
            fs::create_directories(copy.parent_path());
            // create_directories leaves the mode to the umask; setting it to the owner alone keeps
            // a loose umask from getting the folder refused as writable by others.
            fs::permissions(copy.parent_path(), fs::perms::owner_all);
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before the search starts.
            std::ofstream(copy) << "old text\n";
        }
        const recovery::Search found = recovery::find(place.id);
        // `found` is an index into the planted paths: 0 expects copies[0], and nullopt expects an
        // empty result.
        EXPECT_EQ(found.copy, c.found ? std::optional(copies[*c.found]) : std::nullopt);
        EXPECT_FALSE(found.blocking.has_value());
        EXPECT_TRUE(found.passed_over.empty());
    }
}

// An entry that has the right name but is not a plain file of the user's is neither returned nor
// skipped in silence: the search reports it as blocking, with its path and the reason.
TEST(RecoveryCopy, AnyOtherEntryUnderItsNameBlocksTheFile)
{
    struct Case
    {
        std::string_view name;
        // Puts the entry at `entry`, with `elsewhere` free for what it needs.
        std::function<void(const fs::path& entry, const fs::path& elsewhere)> plant;
        // The end of the expected message, after the entry's path and the fixed words.
        std::string_view why;
        // Giving a file to another user takes root, so such a case is left out for other users.
        bool needs_root = false;
    };

    const Case cases[] = {
        {"a hard link to another file",
         [](const fs::path& entry, const fs::path& elsewhere)
         {
             // Afterwards `kept` and the entry are two names of one file, whose link count is 2.
             std::ofstream(elsewhere / "kept") << "kept\n";
             fs::create_hard_link(elsewhere / "kept", entry);
         },
         "has more than one link"},
        {"a symbolic link to a file",
         [](const fs::path& entry, const fs::path& elsewhere)
         {
             // The target is an ordinary readable file, so only a check of the link itself, not of
             // what it leads to, can refuse it.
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
        // Skips this case alone; GTEST_SKIP would leave the test and lose any cases after it.
        if (c.needs_root && ::geteuid() != 0)
        {
            continue;
        }
        const Place place;
        fs::create_directories(place.copies);
        // The folder has to be acceptable itself, or the search would pass it over and never judge
        // the entry.
        fs::permissions(place.copies, fs::perms::owner_all);
        const fs::path entry = place.copies / place.id.name();
        // `elsewhere` lies in the same temporary folder as the entry, since a hard link cannot
        // cross file systems.
        c.plant(entry, place.dir.make_dir("elsewhere"));

        const recovery::Search found = recovery::find(place.id);
        EXPECT_FALSE(found.copy.has_value());
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(found.blocking.has_value());
        // For the FIFO this reads as the entry's path followed by ": not taken for a recovery
        // copy: is not a regular file".
        EXPECT_EQ(found.blocking->text(), entry.string() + ": not taken for a recovery copy: " + std::string(c.why));
        EXPECT_TRUE(found.passed_over.empty());
    }
}

// Where the folders of copies are looked for and made, as the unprivileged user sees them: `dir` is a sticky folder
// that anyone may write, as a system's temporary folder is.
struct Layout
{
    // Unlike Place, this sets no variables: the test sets them inside the code it runs as the
    // unprivileged user.
    tarnwick_testing::TempFolder dir;
    fs::path cache = dir.path() / "cache";
    fs::path tmp = dir.path() / "tmp";

    // Makes `path` a folder of `owner`'s with `perms`.
    static void make_folder(const fs::path& path, uid_t owner, fs::perms perms)
    {
        // Missing parents are made too, but only `path` gets the owner and mode: making
        // cache/tarnwick for the user leaves a new `cache` owned by root. The mode is set last and
        // explicitly, so the umask has no say in it.
        fs::create_directories(path);
        ::chown(path.c_str(), owner, owner);
        fs::permissions(path, perms);
    }

    // Makes `path` a symbolic link of `owner`'s to `target`.
    static void make_link(const fs::path& target, const fs::path& path, uid_t owner)
    {
        // The target is stored as given, so a relative one is resolved from the folder that holds
        // the link. lchown then changes the owner of the link and not of its target.
        fs::create_symlink(target, path);
        ::lchown(path.c_str(), owner, owner);
    }
};

// The folders in `dir` and below it, links not followed.
std::set<fs::path> folders_in(const fs::path& dir)
{
    // A sorted set, so a parent comes before what is below it and the report lists new folders in
    // a fixed order.
    std::set<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    {
        // is_directory follows links, so a link to a folder needs the second test to be left out.
        if (entry.is_directory() && !entry.is_symlink())
        {
            found.insert(entry.path());
        }
    }
    return found;
}

// Puts a copy of `owner`'s at `path`, as a rewrite that did not end would leave it.
void plant_copy(const fs::path& path, uid_t owner)
{
    std::ofstream(path) << "planted\n";
    ::chown(path.c_str(), owner, owner);
}

// A user that is neither the one the cases run as nor root.
constexpr uid_t third_user = tarnwick_testing::unprivileged_id - 1;
// Mode 1777: anyone may add entries, but the sticky bit keeps users from renaming or deleting
// those of others.
constexpr fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
// Mode 0700.
constexpr fs::perms private_folder = fs::perms::owner_all;

// Each case plants folders as root, then an unprivileged user searches and keeps. What was passed
// over, where the copy went or why it did not, and which folders were made are joined into one
// text and compared as a whole.
TEST(RecoveryTrust, OnlyFoldersAndLinksThatNobodyElseCanChangeHoldCopies)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "planting folders and links of other users needs root";
    }
    // The expected texts spell this id out as 65534 in the temporary folder's name, so they hold
    // only while the constant has that value.
    const uid_t user = tarnwick_testing::unprivileged_id;

    struct Case
    {
        std::string_view name;
        // Lays out the folders, given the layout and the file's copy name, and names the cache folder.
        std::function<fs::path(const Layout&, const std::string& name)> plant;
        // What a search passes over, and where a copy is kept or why it is not; `D` stands for the layout's folder.
        std::string found;
        // Either the path returned by keep or the text of its failure, which gives a reason for
        // each of the two folders.
        std::string kept;
        // The folders made, one a line.
        std::string made = {};
    };

    const Case cases[] = {
        {"a link of another user on the way to a folder of copies of the user's",
         [&](const Layout& at, const std::string& name)
         {
             // Everything behind the link is private to the user and holds a matching copy, so the
             // link's owner is the only ground for refusal.
             Layout::make_folder(at.dir.path() / "own", user, private_folder);
             Layout::make_folder(at.dir.path() / "own" / "tarnwick", user, private_folder);
             Layout::make_folder(at.dir.path() / "own" / "tarnwick" / "recovery", user, private_folder);
             plant_copy(at.dir.path() / "own" / "tarnwick" / "recovery" / name, user);
             Layout::make_link(at.dir.path() / "own", at.dir.path() / "vc", third_user);
             return at.dir.path() / "vc";
         },
         "D/vc: not used for recovery copies: belongs to another user\n",
         "in D/vc/tarnwick/recovery (D/vc: belongs to another user) or in D/tmp/tarnwick-recovery-65534 (D/tmp: other "
         "users may write to "
         "it)"},
        {"a link of the user's, relative and through \"..\", is followed and the copy's path resolved",
         [&](const Layout& at, const std::string&)
         {
             Layout::make_folder(at.dir.path() / "own", user, private_folder);
             Layout::make_folder(at.dir.path() / "own" / "sub", user, private_folder);
             // From the layout's folder this target resolves to D/own/sub, and the expected path
             // shows that, with neither "vc" nor ".." left in it.
             Layout::make_link("own/sub/../sub", at.dir.path() / "vc", user);
             return at.dir.path() / "vc";
         },
         "",
         "D/own/sub/tarnwick/recovery/NAME",
         "D/own/sub/tarnwick\nD/own/sub/tarnwick/recovery\n"},
        {"a link of root's is followed",
         [&](const Layout& at, const std::string&)
         {
             Layout::make_folder(at.dir.path() / "own", user, private_folder);
             // Owner 0 is root. Compare the first case, where a third user's link in the same
             // position is refused.
             Layout::make_link(at.dir.path() / "own", at.dir.path() / "vc", 0);
             return at.dir.path() / "vc";
         },
         "",
         "D/own/tarnwick/recovery/NAME",
         "D/own/tarnwick\nD/own/tarnwick/recovery\n"},
        {"the folder of copies is a link of the user's",
         [&](const Layout& at, const std::string&)
         {
             // The target is a private folder of the user's, so the refusal comes from the last
             // step being a link, even one of the user's own.
             Layout::make_folder(at.dir.path() / "own", user, private_folder);
             Layout::make_folder(at.cache / "tarnwick", user, private_folder);
             Layout::make_link(at.dir.path() / "own", at.cache / "tarnwick" / "recovery", user);
             return at.cache;
         },
         "D/cache/tarnwick/recovery: not used for recovery copies: is a symbolic link\n",
         "in D/cache/tarnwick/recovery (is a symbolic link) or in D/tmp/tarnwick-recovery-65534 (D/tmp: other users "
         "may write to "
         "it)"},
        {"a folder of copies of another user that the user may only pass through",
         [&](const Layout& at, const std::string&)
         {
             Layout::make_folder(at.cache / "tarnwick", user, private_folder);
             // Mode 0711: the user can enter the folder but not list or write it. Root's ownership
             // is accepted for `cache` above it, but not for the folder of copies itself.
             Layout::make_folder(
                 at.cache / "tarnwick" / "recovery",
                 0,
                 fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec
             );
             return at.cache;
         },
         "D/cache/tarnwick/recovery: not used for recovery copies: belongs to another user\n",
         "in D/cache/tarnwick/recovery (belongs to another user) or in D/tmp/tarnwick-recovery-65534 (D/tmp: other "
         "users may write to "
         "it)"},
        // Another user may rename the folder of copies away, and put one of theirs.
        {"a folder on the way that others may write",
         [&](const Layout& at, const std::string& name)
         {
             // Mode 0777 without the sticky bit, which is what sets it apart from the layout's own
             // folder, also writable by anyone but accepted.
             Layout::make_folder(at.cache, user, fs::perms::all);
             Layout::make_folder(at.cache / "tarnwick", user, private_folder);
             Layout::make_folder(at.cache / "tarnwick" / "recovery", user, private_folder);
             // A copy is really there, so the missing "found" line in the report shows that it was
             // not taken.
             plant_copy(at.cache / "tarnwick" / "recovery" / name, user);
             return at.cache;
         },
         "D/cache: not used for recovery copies: other users may write to it\n",
         "in D/cache/tarnwick/recovery (D/cache: other users may write to it) or in D/tmp/tarnwick-recovery-65534 "
         "(D/tmp: other "
         "users may write to it)"},
        {"a folder of the user's that refuses a new folder",
         [&](const Layout& at, const std::string&)
         {
             // Mode 0500: the search finds nothing to complain about, as no folder of copies
             // exists, and only keep fails, on making `tarnwick`.
             Layout::make_folder(at.cache, user, fs::perms::owner_read | fs::perms::owner_exec);
             return at.cache;
         },
         "",
         "in D/cache/tarnwick/recovery (D/cache/tarnwick: Permission denied) or in D/tmp/tarnwick-recovery-65534 "
         "(D/tmp: other "
         "users may write to it)"},
        {"missing folders below folders of the user's and root's are made",
         [&](const Layout& at, const std::string&)
         {
             // Only `home` is made here; `.cache` and the two folders below it are left for keep
             // to make.
             Layout::make_folder(at.dir.path() / "home", user, fs::perms::owner_all);
             return at.dir.path() / "home" / ".cache";
         },
         "",
         "D/home/.cache/tarnwick/recovery/NAME",
         "D/home/.cache\nD/home/.cache/tarnwick\nD/home/.cache/tarnwick/recovery\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Layout layout;
        // Lets the unprivileged user pass through the layout's folder, with the sticky bit so that
        // it does not count as a folder others can tamper with.
        fs::permissions(layout.dir.path(), sticky);
        // The temporary folder is no place for copies: what the cache folder is refused for is told in full.
        Layout::make_folder(layout.tmp, 0, fs::perms::all);
        const fs::path file = layout.dir.write("a.nut", "local a = 1\n");
        const safe_write::FileId id = Place::identify(file);
        // Planting comes before the listing below, so planted folders are not reported as made.
        const fs::path cache = c.plant(layout, id.name());
        const std::set<fs::path> before = folders_in(layout.dir.path());
        std::string report = tarnwick_testing::run_unprivileged(
            [&]
            {
                // The variables are set only for the calls below, as the unprivileged user makes
                // them.
                const tarnwick_testing::ScopedVariable cache_variable("XDG_CACHE_HOME", cache.string());
                const tarnwick_testing::ScopedVariable tmp_variable("TMPDIR", layout.tmp.string());
                // The search has to come before keep, or it could find the copy that keep has just
                // made.
                const recovery::Search found = recovery::find(id);
                // No case expects this line, so a copy taken from a refused folder changes the
                // report and fails the comparison.
                std::string text = found.copy ? "found " + found.copy->string() + "\n" : "";
                for (const recovery::PassedOver& passed : found.passed_over)
                {
                    text += passed.text() + "\n";
                }
                const std::expected<fs::path, recovery::Failure> copy = recovery::keep(id, "local a = 1\n", file);
                return text + "--\n" + (copy ? copy->string() : copy.error().text());
            }
        );
        const std::set<fs::path> after = folders_in(layout.dir.path());
        // Only a folder that takes the copy is made.
        report += "\n--\n";
        // Looks at the whole layout, so a folder left behind in `tmp` by a failed keep would show
        // up here as well.
        for (const fs::path& made : after)
        {
            report += before.contains(made) ? "" : made.string() + "\n";
        }
        // Replaces the parts that differ from run to run: the temporary path becomes D and the
        // id's name becomes NAME.
        for (const auto& [from, to] :
             {std::pair(layout.dir.path().string(), std::string("D")), std::pair(id.name(), std::string("NAME"))})
        {
            // Searches from the start after each replacement until no match is left.
            for (std::size_t at; (at = report.find(from)) != std::string::npos;)
            {
                report.replace(at, from.size(), to);
            }
        }
        // For the last case this is an empty first part, then
        // "D/home/.cache/tarnwick/recovery/NAME", then the three new folders, with "--" lines
        // between the parts.
        EXPECT_EQ(report, c.found + "--\n" + c.kept + "\n--\n" + c.made);
    }
}

} // namespace
