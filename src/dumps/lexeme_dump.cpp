#include "dumps/lexeme_dump.h"

#include <utility>

#include "dumps/dump_table.h"
#include "foundation/limits.h"
#include "language/terminals.h"
#include "program/constant.h"

namespace {

const char* const kNames = dumps::FileName(dumps::EDump::kIdentifiers);
const char* const kConstants = dumps::FileName(dumps::EDump::kConstants);
const char* const kLexemes = dumps::FileName(dumps::EDump::kLexemes);

} // namespace

void CLexeme_Dump::Start(const CProgram& program, bool beside) {
    Finish();
    program_ = &program;
    const CPtr_Array<CText>& identifiers = program.identifiers;
    names_.assign(identifiers.Items(), identifiers.Items() + identifiers.Count());
    text_.SetLength(0);
    text_.DropWritten();
    text_.SetGrowthStep(1000000);
    failure_ = nullptr;
    // Beside only what cannot fail at the size limit of a text: that failure
    // ends the lexical stage, before the translation begins.  The bound
    // holds for VAR.txt and Const.txt as well, whose lines are shorter than
    // those of the lexemes that print the same names and constants.
    tables_beside_ = beside && program.lexemes.Count() >= dumps::kLongProgram &&
                     LengthBound(program) < limits::kMaxCapacity - 16 * std::int64_t{text_.GrowthStep()};
    if (!tables_beside_) {
        WriteTables();
        open_ = file_.Open(kLexemes, true);
        Write();
        return Finish();
    }
    // All opened here, in their order, so that a name that cannot be had is said at once.
    names_file_.Open(kNames, true);
    constants_file_.Open(kConstants, true);
    open_ = file_.Open(kLexemes, true);
    for (CDump_File* file : {&names_file_, &constants_file_, &file_}) file->HoldReports();
    beside_.Start(&CLexeme_Dump::WriteBeside, this);
}

void CLexeme_Dump::WriteBeside(void* dump) {
    auto& self = *static_cast<CLexeme_Dump*>(dump);
    try {
        self.WriteTables();
    } catch (...) {
        self.failure_ = std::current_exception();
        self.file_.Abandon();
        return;
    }
    self.Write();
}

void CLexeme_Dump::WriteTables() {
    CText dump;
    dump.SetGrowthStep(1000000);
    WriteTable(names_file_, kNames,
               program_->DumpIdentifiers(dump, names_.data(), static_cast<std::int32_t>(names_.size())));
    dump.SetLength(0);
    WriteTable(constants_file_, kConstants, program_->DumpConstants(dump));
}

void CLexeme_Dump::WriteTable(CDump_File& file, const char* name, const CText& text) {
    // Written at once, a table's file is opened here; beside, Start opened it.
    if (!tables_beside_ && !file.Open(name, true)) return;
    if (file.Write(text)) file.Commit();
}

// The text counts what it wrote, so a dump too long for a text fails at the
// same lexeme as when it was built whole, with or without the folder.
void CLexeme_Dump::Write() {
    try {
        const std::int32_t count = program_->lexemes.Count();
        for (std::int32_t i = 0; i < count; ++i) {
            program_->LexemeLine(text_, i, names_.data());
            file_.WriteWholePieces(text_, open_);
            if (i + 1 == count) {
                if (open_) file_.Write(text_);
                text_.MarkWritten();
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
        file_.Abandon();
    }
}

void CLexeme_Dump::Finish() {
    if (program_ == nullptr) return;
    beside_.Wait();
    program_ = nullptr;
    names_.clear();
    if (open_ && !failure_) file_.Commit();
    open_ = false;
    for (CDump_File* file : {&names_file_, &constants_file_, &file_}) file->ReportHeld();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

std::int64_t CLexeme_Dump::LengthBound(const CProgram& program) {
    // A line's numbers take at most 100 characters; a term of a printed
    // constant at most 27 (" - ", ten digits, " x^", eleven characters of
    // exponent), its brackets 2.
    constexpr std::int64_t kNumbers = 100, kTerm = 27;
    std::int64_t bound = 0;
    for (std::int32_t i = 0; i < program.lexemes.Count(); ++i) {
        const CLexeme& lexeme = *program.lexemes[i];
        bound += kNumbers;
        if (lexeme.code >= 0) {
            bound += static_cast<std::int64_t>(terminal::kTexts[lexeme.code].size());
        } else if (lexeme.code == terminal::kIdentifier) {
            bound += program.identifiers[lexeme.index]->Length();
        } else {
            const CConstant& constant = *program.constants[lexeme.index];
            bound += constant.text.Length() + 2 + kTerm * constant.value.Count();
        }
    }
    return bound;
}
