#include "DesignSystem/SVGPathShape.h"

#include <QTransform>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>
#include <unordered_map>

namespace kelvra {

namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Signed angle from one vector to another; 0 when either has no length.
double angleBetween(QPointF from, QPointF to) {
    const double lengths = std::hypot(from.x(), from.y()) * std::hypot(to.x(), to.y());
    if (lengths == 0)
        return 0;
    const double cosine = std::clamp((from.x() * to.x() + from.y() * to.y()) / lengths, -1.0, 1.0);
    const double angle = std::acos(cosine);
    return from.x() * to.y() - from.y() * to.x() < 0 ? -angle : angle;
}

// One parse of path data: the commands are read one at a time and the outline grows as they are
// applied, so a fault leaves what came before it in place.
class SVGPathParser final {
public:
    explicit SVGPathParser(const std::string& data) : m_data(data) {}

    QPainterPath parse() {
        skipSeparators();
        std::optional<char> implicit;
        while (m_index < m_data.size()) {
            char command = 0;
            if (isLetter(m_data[m_index])) {
                command = m_data[m_index++];
            } else if (implicit) {
                command = *implicit;
            } else {
                break;
            }
            if (!apply(command))
                break;
            // Pairs after a move are lines; nothing may follow a close without its letter.
            if (command == 'M')
                implicit = 'L';
            else if (command == 'm')
                implicit = 'l';
            else if (command == 'Z' || command == 'z')
                implicit.reset();
            else
                implicit = command;
            skipSeparators();
        }
        // Marks fill by the non-zero rule; an empty outline stays without elements.
        if (!m_path.isEmpty())
            m_path.setFillRule(Qt::WindingFill);
        return m_path;
    }

private:
    void skipSeparators() {
        while (m_index < m_data.size() && isSeparator(m_data[m_index]))
            ++m_index;
    }

    std::optional<double> number() {
        skipSeparators();
        const std::size_t start = m_index;
        bool sawDigit = false;
        bool sawDot = false;
        while (m_index < m_data.size()) {
            const char c = m_data[m_index];
            if (c == '+' || c == '-') {
                if (m_index != start && m_data[m_index - 1] != 'e' && m_data[m_index - 1] != 'E')
                    break;
            } else if (c == '.') {
                if (sawDot)
                    break;
                sawDot = true;
            } else if (isDigit(c)) {
                sawDigit = true;
            } else if (c == 'e' || c == 'E') {
                if (!sawDigit)
                    return std::nullopt;
            } else {
                break;
            }
            ++m_index;
        }
        if (!sawDigit)
            return std::nullopt;
        const char* first = m_data.data() + start;
        const char* last = m_data.data() + m_index;
        if (*first == '+')
            ++first;
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return value;
    }

    std::optional<bool> flag() {
        skipSeparators();
        if (m_index >= m_data.size())
            return std::nullopt;
        const char c = m_data[m_index];
        if (c != '0' && c != '1')
            return std::nullopt;
        ++m_index;
        return c == '1';
    }

    // Reads `count` numbers into `out`; false when one is missing.
    bool numbers(double* out, int count) {
        for (int i = 0; i < count; ++i) {
            const auto value = number();
            if (!value)
                return false;
            out[i] = *value;
        }
        return true;
    }

    bool apply(char letter) {
        const bool relative = letter >= 'a' && letter <= 'z';
        const char command = relative ? char(letter - 'a' + 'A') : letter;
        const QPointF origin = relative ? m_current : QPointF(0, 0);
        const std::optional<QPointF> lastCubic = m_lastCubicControl;
        const std::optional<QPointF> lastQuad = m_lastQuadControl;
        m_lastCubicControl.reset();
        m_lastQuadControl.reset();
        double v[7];
        switch (command) {
        case 'M':
            if (!numbers(v, 2))
                return false;
            m_current = m_subpathStart = origin + QPointF(v[0], v[1]);
            m_path.moveTo(m_current);
            return true;
        case 'L':
            if (!numbers(v, 2))
                return false;
            m_current = origin + QPointF(v[0], v[1]);
            m_path.lineTo(m_current);
            return true;
        case 'H':
            if (!numbers(v, 1))
                return false;
            m_current.setX(v[0] + origin.x());
            m_path.lineTo(m_current);
            return true;
        case 'V':
            if (!numbers(v, 1))
                return false;
            m_current.setY(v[0] + origin.y());
            m_path.lineTo(m_current);
            return true;
        case 'C': {
            if (!numbers(v, 6))
                return false;
            const QPointF c2 = origin + QPointF(v[2], v[3]);
            m_current = origin + QPointF(v[4], v[5]);
            m_path.cubicTo(origin + QPointF(v[0], v[1]), c2, m_current);
            m_lastCubicControl = c2;
            return true;
        }
        case 'S': {
            if (!numbers(v, 4))
                return false;
            const QPointF c1 = lastCubic ? 2 * m_current - *lastCubic : m_current;
            const QPointF c2 = origin + QPointF(v[0], v[1]);
            m_current = origin + QPointF(v[2], v[3]);
            m_path.cubicTo(c1, c2, m_current);
            m_lastCubicControl = c2;
            return true;
        }
        case 'Q': {
            if (!numbers(v, 4))
                return false;
            const QPointF control = origin + QPointF(v[0], v[1]);
            m_current = origin + QPointF(v[2], v[3]);
            m_path.quadTo(control, m_current);
            m_lastQuadControl = control;
            return true;
        }
        case 'T': {
            if (!numbers(v, 2))
                return false;
            const QPointF control = lastQuad ? 2 * m_current - *lastQuad : m_current;
            m_current = origin + QPointF(v[0], v[1]);
            m_path.quadTo(control, m_current);
            m_lastQuadControl = control;
            return true;
        }
        case 'A': {
            if (!numbers(v, 3))
                return false;
            const auto largeArc = flag();
            if (!largeArc)
                return false;
            const auto sweep = flag();
            if (!sweep || !numbers(v + 3, 2))
                return false;
            const QPointF end = origin + QPointF(v[3], v[4]);
            addArc(end, v[0], v[1], v[2], *largeArc, *sweep);
            m_current = end;
            return true;
        }
        case 'Z':
            m_path.closeSubpath();
            m_current = m_subpathStart;
            return true;
        default:
            return false;
        }
    }

    // The endpoint-to-centre conversion of SVG arcs, drawn as cubic segments of at most 90°.
    void addArc(QPointF end, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep) {
        const QPointF start = m_current;
        if (rx == 0 || ry == 0 || start == end) {
            m_path.lineTo(end);
            return;
        }
        const double phi = rotationDegrees * std::numbers::pi / 180;
        const double cosPhi = std::cos(phi);
        const double sinPhi = std::sin(phi);
        const double dx = (start.x() - end.x()) / 2;
        const double dy = (start.y() - end.y()) / 2;
        const double x1 = cosPhi * dx + sinPhi * dy;
        const double y1 = cosPhi * dy - sinPhi * dx;
        rx = std::abs(rx);
        ry = std::abs(ry);
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num = std::max(0.0, rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1);
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double coef = den == 0 ? 0 : std::sqrt(num / den);
        if (largeArc == sweep)
            coef = -coef;
        const double cxPrime = coef * rx * y1 / ry;
        const double cyPrime = -coef * ry * x1 / rx;
        const double cx = cosPhi * cxPrime - sinPhi * cyPrime + (start.x() + end.x()) / 2;
        const double cy = sinPhi * cxPrime + cosPhi * cyPrime + (start.y() + end.y()) / 2;
        const QPointF u((x1 - cxPrime) / rx, (y1 - cyPrime) / ry);
        const QPointF v((-x1 - cxPrime) / rx, (-y1 - cyPrime) / ry);
        const double theta1 = angleBetween({1, 0}, u);
        double delta = angleBetween(u, v);
        if (!sweep && delta > 0)
            delta -= 2 * std::numbers::pi;
        else if (sweep && delta < 0)
            delta += 2 * std::numbers::pi;
        const int segments = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
        const double step = delta / segments;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        const auto point = [&](double t) {
            return QPointF(cx + rx * cosPhi * std::cos(t) - ry * sinPhi * std::sin(t),
                           cy + rx * sinPhi * std::cos(t) + ry * cosPhi * std::sin(t));
        };
        const auto derivative = [&](double t) {
            return QPointF(-rx * cosPhi * std::sin(t) - ry * sinPhi * std::cos(t),
                           -rx * sinPhi * std::sin(t) + ry * cosPhi * std::cos(t));
        };
        double theta = theta1;
        for (int i = 0; i < segments; ++i) {
            const double next = theta + step;
            m_path.cubicTo(point(theta) + k * derivative(theta), point(next) - k * derivative(next), point(next));
            theta = next;
        }
    }

    const std::string& m_data;
    std::size_t m_index = 0;
    QPainterPath m_path;
    QPointF m_current{0, 0};
    QPointF m_subpathStart{0, 0};
    std::optional<QPointF> m_lastCubicControl;
    std::optional<QPointF> m_lastQuadControl;
};

struct OutlineCache {
    std::mutex lock;
    std::unordered_map<std::string, QPainterPath> outlines;
    std::size_t parses = 0;
};

OutlineCache& cache() {
    static OutlineCache instance;
    return instance;
}

} // namespace

QPainterPath SVGPathShape::path(const QRectF& rect) const {
    const double scale = std::min(rect.width(), rect.height()) / 24;
    QTransform transform;
    transform.translate(rect.center().x(), rect.center().y());
    transform.scale(scale, scale);
    transform.translate(-12, -12);
    return transform.map(parsed(m_pathData));
}

QPainterPath SVGPathShape::parsed(const std::string& pathData) {
    OutlineCache& shared = cache();
    // Parsing under the lock keeps it to once per text even when many views ask at once.
    const std::lock_guard guard(shared.lock);
    if (const auto found = shared.outlines.find(pathData); found != shared.outlines.end())
        return found->second;
    QPainterPath outline = SVGPathParser(pathData).parse();
    ++shared.parses;
    shared.outlines.emplace(pathData, outline);
    return outline;
}

std::size_t SVGPathShape::parseCount() {
    OutlineCache& shared = cache();
    const std::lock_guard guard(shared.lock);
    return shared.parses;
}

} // namespace kelvra
