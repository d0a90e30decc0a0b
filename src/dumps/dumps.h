// CDumps: the five dumps of a run, written into output/ from what the lexical
// analysis and the parser report: VAR.txt, Const.txt and Lexem.txt when the
// analysis has ended, the store log as the parser expands, and the code
// listing when the translation is complete.
//
// The failures of the files are reported in the order of the table
// (dumps/dump_table.h): those written at once as they happen, those of a long
// program written beside the translation when Report is called.
#pragma once

#include <cstdint>

#include "dumps/lexeme_dump.h"
#include "dumps/store_log.h"
#include "lexer/lexer_observer.h"
#include "parser/parser_observer.h"

namespace dumps {

// The parser's observer first: its reports are the frequent ones.
class CDumps final : public CParser_Observer, public CLexer_Observer {
public:
    // Told of the end of the lexical analysis and of every expansion.
    CDumps() : CParser_Observer(kExpansions), CLexer_Observer(false) {}

    // The store log built whole in memory (StoreLog) rather than streamed to its file.
    void KeepStoreLog(bool keep) { store_log_.Keep(keep); }

    // The lexical analysis: its three dumps start when it has ended; a long
    // program's go on beside the translation.
    void Analyzed(const CProgram& program) override { lexeme_dump_.Start(program, true); }
    // Waits for the lexical dumps written beside, commits them and reports
    // their failures; rethrows running out of memory that stopped them.
    void FinishLexical() { lexeme_dump_.Finish(); }

    // The translation.
    void Started(const CProgram& program, const CStore_Item&, const CPtr_Array<CStore_Item>&) override {
        store_log_.Start(program);
    }
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        static_cast<void>(lexeme);
        store_log_.Expanding(top, store);
    }
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction) override { store_log_.Expanded(store); }
    void Translated(const CProgram& program) override { store_log_.Translated(program); }
    void Refused() override { store_log_.Refused(); }
    // The held failures of the store log and the listing, after the lexical dumps'.
    void ReportTranslation() { store_log_.ReportHeld(); }

    const CText& StoreLog() const { return store_log_.Text(); }
    std::int64_t StoreLogLength() const { return store_log_.Length(); }

private:
    CLexeme_Dump lexeme_dump_;
    CStore_Log store_log_;
};

} // namespace dumps
