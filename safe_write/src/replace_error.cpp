/*
 * Turns a failed or refused file replacement into text for the user. ReplaceError::message()
 * chooses first by what became of the recovery copy and then by the step that failed, and takes
 * the cause from replacing_failed(). Refusals bring their own wording through an error category,
 * while system errors are put behind what was being done. Where the user can act on a copy, the
 * text includes shell commands with their paths quoted for pasting.
 */
#include "safe_write/replace.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <pwd.h>
#include <string>
#include <string_view>

namespace safe_write
{

namespace
{

class RefusalCategory final : public std::error_category
{
public:
    const char* name() const noexcept override
    {
        return "safe_write::Refusal";
    }

    std::string message(int value) const override
    {
        // An error_code can hold any integer, so a value that matches no case still gets a text
        // after the switch.
        switch (static_cast<Refusal>(value))
        {
        case Refusal::NotRegularFile:
            return "is not a regular file";
        case Refusal::ChangedSinceRead:
            return "changed while being formatted; left as is";
        case Refusal::RecoveryCopyLeft:
            return "a rewrite in place of it did not end";
        case Refusal::ChangedWhileRewritten:
            return "changed while being rewritten: it may hold part of each text or a save made meanwhile";
        case Refusal::ReplacedWhileRewritten:
            return "replaced while being rewritten: it holds what replaced it, not the new text";
        case Refusal::Locked:
            return "locked by another program; left as is";
        case Refusal::NoIdentity:
            return "cannot keep a recovery copy: its file system cannot tell it from a later file; left as is (format "
                   "a copy of it elsewhere, or let its folder take a new file, so that it is replaced)";
        }
        return "unknown refusal";
    }
};

// The name of the user, or its number where it has none.
std::string user_name(uid_t user)
{
    // getpwuid_r puts the entry's strings into this buffer, so pw_name must be copied into the
    // returned string before the buffer goes away.
    std::array<char, 4096> buffer = {};
    struct passwd entry = {};
    struct passwd* found = nullptr;
    // A user without an entry yields 0 and a null pointer, so both are checked. An entry too long
    // for the buffer is an error and also ends in the number, such as "user 1234".
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    {
        return found->pw_name;
    }
    return fmt::format("user {}", user);
}

// The path as one word of a shell command.
std::string shell_word(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    // isalnum is undefined for negative values other than EOF, hence the cast. One character
    // outside this set, such as a space or a dollar sign, gets the whole path quoted.
    const auto is_plain = [](char c)
    { return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("/._-+:@%,=").contains(c); };
    // An empty path returned bare would vanish from the command, so it becomes a pair of quotes.
    if (!text.empty() && std::all_of(text.begin(), text.end(), is_plain))
    {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text)
    {
        // Nothing can be escaped inside single quotes, so a quote ends the quoted part, adds an
        // escaped quote and starts a new part: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// What the user may do with the copy of the file's text from before.
std::string next_steps(const std::filesystem::path& copy, const std::filesystem::path& file)
{
    // For the copy /c/1 and the file "my a.nut" the first command is: cp /c/1 'my a.nut' && rm
    // /c/1. The && keeps the copy when cp fails.
    return fmt::format(
        "to put that text back: cp {0} {1} && rm {0}; to keep the file as it is: rm {0}",
        shell_word(copy),
        shell_word(file)
    );
}

// What the step that failed was doing.
std::string_view doing(Step step)
{
    switch (step)
    {
    case Step::None:
        break;
    case Step::Mark:
        return "marking it as being rewritten";
    case Step::Reserve:
        return "reserving room for the new text";
    case Step::Write:
        return "writing the new text";
    case Step::Cut:
        return "cutting it to the new length";
    case Step::Flush:
        return "flushing it to disk";
    case Step::ReadBack:
        return "reading it back";
    }
    // Step::None ends here with no words, so replacing_failed() tests for it before calling.
    return "";
}

// What the system said, with the step that failed.
std::string replacing_failed(const ReplaceError& error)
{
    // A code of another category, such as a Refusal, is returned as it is, without the "cannot
    // replace it" prefix.
    if (error.error.category() != std::system_category())
    {
        return error.error.message();
    }
    // A folder that refused is reported ahead of any step, since the step is looked at only when
    // no folder is set.
    if (!error.refusing_folder.empty())
    {
        return fmt::format(
            "cannot replace it: its folder {} refused ({})", error.refusing_folder.string(), error.error.message()
        );
    }
    if (error.step != Step::None)
    {
        return fmt::format("cannot replace it: {} failed ({})", doing(error.step), error.error.message());
    }
    return fmt::format("cannot replace it: {}", error.error.message());
}

} // namespace

std::error_code make_error_code(Refusal refusal)
{
    // Error categories are compared by address, so codes made here must all point to this one
    // object to compare equal.
    static const RefusalCategory category;
    return {static_cast<int>(refusal), category};
}

std::string ReplaceError::message() const
{
    switch (copy)
    {
    case Copy::None:
        if (step == Step::None)
        {
            return replacing_failed(*this);
        }
        if (step == Step::Mark)
        {
            // The system's code is compared with a portable condition, which the system category
            // maps it to. This one cause gets advice instead of the general text.
            return error == std::errc::not_supported
                       ? "cannot replace it: its file system keeps no extended attributes, in which a rewrite in place "
                         "marks the file; left as is (a file whose folder takes a new file is replaced without a mark)"
                       : fmt::format("{}; left as is", replacing_failed(*this));
        }
        // The steps after the mark end here. With no copy left behind, the text can say that the
        // file is whole again.
        return fmt::format("{}; it holds its text from before again; left as is", replacing_failed(*this));
    case Copy::Left:
        // A copy that belongs to another user gets no shell commands, because only its owner may
        // carry them out.
        if (copy_owner)
        {
            const std::string owner = user_name(*copy_owner);
            return fmt::format(
                "a rewrite in place of it by {0} did not end, so it may hold part of its text from before and part "
                "of the new one; its text from before is in {1}, which only {0} may put back or remove; left as is "
                "until a run of {0}'s finds that copy gone",
                owner,
                copy_path.string()
            );
        }
        return fmt::format(
            "a rewrite in place of it did not end, so it may hold part of its text from before and part of the new "
            "one; its text from before is in {}; left as is until that copy is gone ({})",
            copy_path.string(),
            next_steps(copy_path, file)
        );
    case Copy::NotWritten:
        return fmt::format(
            "cannot keep a recovery copy {}; left as is (XDG_CACHE_HOME or TMPDIR can name a folder of your own for "
            "them)",
            tried.text()
        );
    case Copy::Kept:
        // Without a failed step the warning about mixed text is left out, and the cause from
        // replacing_failed() stands alone before the place of the copy.
        return fmt::format(
            "{}; {}its text from before is in {} ({})",
            replacing_failed(*this),
            step == Step::None ? "" : "it may hold part of its text from before and part of the new one; ",
            copy_path.string(),
            next_steps(copy_path, file)
        );
    case Copy::Blocked:
        // Here the error says why the entry was not accepted as a copy. Only rm is offered, not
        // cp, as the entry's content is not known to be the file's text.
        return fmt::format(
            "{0} lies where its recovery copy would and is not taken for one ({1}), so a rewrite in place of it may "
            "not have ended; left as is until that entry is gone (once any text from before it holds is back in the "
            "file: rm {2})",
            copy_path.string(),
            error.message(),
            shell_word(copy_path)
        );
    }
    return error.message();
}

} // namespace safe_write
