// Scope guards the exchange work shares: each ends what it began (a
// whole-table read, a bulk write, a progress window) however the work ends,
// an exception included. A failure while ending is swallowed, since the
// guard runs while another error may already be on its way out.
#pragma once

#include "errors.h"
#include "table.h"
#include "exchange_run.h"

namespace qb::exchange {

// Holds a whole-table read open on a cursor for the guard's life.
struct TReadScope {
    engine::Cursor &c;
    explicit TReadScope(engine::Cursor &cursor) : c(cursor) { c.beginRead(); }
    ~TReadScope()
    {
        try {
            c.endRead();
        } catch (const engine::EngineError &) {
        }
    }
};

// Holds a bulk write open on a cursor for the guard's life.
struct TBulkScope {
    engine::Cursor &c;
    explicit TBulkScope(engine::Cursor &cursor) : c(cursor) { c.beginBulk(); }
    ~TBulkScope()
    {
        try {
            c.endBulk();
        } catch (const engine::EngineError &) {
        }
    }
};

// Finishes a progress (when there is one) on the way out.
struct TFinish {
    TExchangeProgress *p;
    ~TFinish()
    {
        if (p)
            p->Finish();
    }
};

} // namespace qb::exchange
