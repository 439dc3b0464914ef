#pragma once

#include <QPainterPath>
#include <QRectF>

#include <cstddef>
#include <string>

namespace kelvra {

// The outline of a brand mark (an agent's logo, a connector's glyph) from SVG path data drawn on
// a 24 × 24 grid, scaled uniformly to the shorter side of a rectangle and centred in it. Views
// fill it with their own colour. Parsed outlines are kept for the whole process, one per distinct
// path text: the set of marks is small and fixed. Data the parser cannot read to the end draws
// what was read before the fault.
class SVGPathShape final {
public:
    explicit SVGPathShape(std::string pathData) : m_pathData(std::move(pathData)) {}

    const std::string& pathData() const { return m_pathData; }
    QPainterPath path(const QRectF& rect) const;

    // The outline in grid units, parsed on first use. Safe on any thread.
    static QPainterPath parsed(const std::string& pathData);
    // How many texts have been parsed in this process (each at most once).
    static std::size_t parseCount();

private:
    std::string m_pathData;
};

} // namespace kelvra
