#pragma once

#include "VintoraCore/Apache/ManagedBlock.h"

// `text` without its first complete managed block: what a rewrite keeps of it. When that still holds a complete
// block, the next reading finds that one and not the block written, as a file with two blocks is meant to behave.
inline QString outsideFirstBlock(const QString& text)
{
    QString rest = text;
    if (const auto block = ManagedBlock::find(text))
        rest.remove(block->begin, block->end - block->begin);
    return rest;
}

inline bool keepsAnotherBlock(const QString& text)
{
    return ManagedBlock::find(outsideFirstBlock(text)).has_value();
}
