#pragma once

#include <QtGlobal>
#include <optional>

namespace quovex::platform {

/** Memory figures of the machine and of this process, in bytes. */
struct MemoryFigures {
    std::optional<qint64> totalPhysical; ///< all physical memory
    std::optional<qint64> availablePhysical; ///< physical memory available to programs
    std::optional<qint64> processResident; ///< this process's working set
};

/** Where the diagnostics window's memory figures come from. Any thread; a figure
 *  that cannot be read is left empty, nothing throws. */
class MemoryFacts {
public:
    virtual ~MemoryFacts() = default;
    virtual MemoryFigures read() = 0;
};

} // namespace quovex::platform
