/*
 * Draws and edits the equalizer's bands over a frequency-by-gain grid. Each Band keeps its
 * frequency, gain and a width of 0 to 1 (half of what callers pass), and places itself through the
 * owner's scale conversions, so the owner's skin values (cell widths, frequency base) decide where
 * every marker sits. A stylus press picks the first band in list order whose icon or handle lies
 * under it, moves drag that band, and the release ends the drag and reports a click. Painting lays
 * down the frame, the grid, the summed response curve and then the bands in reverse, so the first
 * band in the list is drawn on top, the same band a press tests first.
 */
#include "screens/control_equalizer.h"

#include <algorithm>
#include <cmath>

#include "audio/equalizer.h"
#include "platform/gdi.h"

namespace screens {

namespace {

// The curve is drawn for this sample rate; below a few kHz the bands sound alike at any.
constexpr double drawn_sample_rate = 44100.0;

// Far beyond any screen; keeps conversions of huge or infinite values to int defined.
constexpr double pixel_limit = 1e6;

// NaN becomes 0; other values are clamped to plus or minus pixel_limit before the cast, since
// casting a double outside the int range is undefined.
int to_pixels(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -pixel_limit, pixel_limit));
}

// Limits a fraction to low..1 and NaN to 0; gain_to_y passes -1 for a signed fraction, half_width
// passes 0.
double clamp_unit(double value, double low) { return std::isnan(value) ? 0.0 : std::clamp(value, low, 1.0); }

// A box of the picture's size centred on the point: left and top edges in, right and bottom out.
bool in_box(POINT point, POINT size, POINT centre) {
    // With size 10 and centre 50, left is 45, so x from 45 to 54 hits and 55 misses.
    int const left = centre.x - size.x / 2;
    int const top = centre.y - size.y / 2;
    return point.x >= left && point.x < left + size.x && point.y >= top && point.y < top + size.y;
}

// Keeps the low 24 bits, the part a COLORREF holds; the top byte of a skin colour is dropped.
COLORREF colour_of(std::uint32_t colour) { return colour & 0xFFFFFF; }

}  // namespace

ControlEqualizer::Band::Band(ControlEqualizer* owner, const std::u16string& name, double frequency, double gain,
                             double width)
    : frequency(frequency), gain(gain), width(width), owner_(owner), name_(name) {
    load_skin();
}

void ControlEqualizer::Band::load_skin() {
    // With no skin lookup the pictures stay empty and both half-width limits stay 0, so the width
    // changes nothing on screen.
    if (owner_->get_lookup_mode() == skinner::LOOKUP_NONE) return;
    icon_ = owner_->get_picture_property(name_ + u"Icon", skinner::PictureRef());
    handle_ = owner_->get_picture_property(name_ + u"Handle", skinner::PictureRef());
    colour_ = owner_->get_color_property(name_ + u"Color", 0);
    // The handle picture's width is the shortest half-width and three times it the longest: an
    // 8-pixel handle gives 8 to 24.
    minimum_half_width_ = std::max(0, static_cast<int>(handle_.get_size().x));
    maximum_half_width_ = 3 * minimum_half_width_;
}

int ControlEqualizer::Band::half_width() const {
    // Interpolates between the limits by the width fraction: limits 8 and 24 with width 0.5 give 8
    // + 16 * 0.5 = 16.
    return minimum_half_width_ +
           static_cast<int>((maximum_half_width_ - minimum_half_width_) * clamp_unit(width, 0.0));
}

POINT ControlEqualizer::Band::position() const {
    skinner::Point const p = owner_->get_position();
    // An absolute point: the control's corner plus the scale positions of frequency and gain; hit
    // tests and painting both place the band from it.
    return {p.x + owner_->frequency_to_x(frequency), p.y + owner_->gain_to_y(gain)};
}

bool ControlEqualizer::Band::hit_test(POINT point) {
    // The start is stored even on a miss; only a handle drag reads it later.
    drag_start_ = point;
    POINT const centre = position();
    int const hw = half_width();
    POINT const handle = handle_.get_size();
    // The icon is tested first, so where the icon and a handle overlap on a narrow band the whole
    // band moves.
    if (in_box(point, icon_.get_size(), centre)) {
        drag_mode = WHOLE_BAND;
    } else if (in_box(point, handle, {centre.x + hw, centre.y})) {
        drag_mode = RIGHT_HANDLE;
    } else if (in_box(point, handle, {centre.x - hw, centre.y})) {
        drag_mode = LEFT_HANDLE;
    } else {
        return false;
    }
    return true;
}

void ControlEqualizer::Band::drag(POINT point) {
    skinner::Point const p = owner_->get_position();
    skinner::Size const s = owner_->get_rect_size();
    if (drag_mode == WHOLE_BAND) {
        // The point is clamped inside the control before becoming a frequency and gain, so a drag
        // past an edge pins the band to it; std::max keeps the clamp's upper bound from falling
        // below its lower one on an empty rect.
        frequency = owner_->x_to_frequency(std::clamp(point.x - p.x, 0, std::max(0, s.width)));
        gain = owner_->y_to_gain(std::clamp(point.y - p.y, 0, std::max(0, s.height)));
    } else if (drag_mode == LEFT_HANDLE || drag_mode == RIGHT_HANDLE) {
        int const moved = point.x - drag_start_.x;
        // Moving right widens with the right handle, moving left widens with the left handle.
        int const wanted = half_width() + (drag_mode == RIGHT_HANDLE ? moved : -moved);
        int const range = maximum_half_width_ - minimum_half_width_;
        // Without a handle picture the width has no length to be dragged along.
        if (range > 0) {
            int const clamped = std::clamp(wanted, minimum_half_width_, maximum_half_width_);
            // Stored as a fraction of the range: limits 8 and 24 (range 16) with a wanted 20 give
            // (20 - 8) / 16 = 0.75.
            width = static_cast<double>(clamped - minimum_half_width_) / range;
        }
        // Each move counts from the previous point, so the width changes step by step rather than
        // from the press.
        drag_start_ = point;
    }
    owner_->repaint();
}

void ControlEqualizer::Band::paint(skinner::Canvas& canvas) const {
    POINT const centre = position();
    int const hw = half_width();
    POINT const hs = handle_.get_size();
    POINT const is = icon_.get_size();
    canvas.draw_line({centre.x - hs.x / 2 - hw, centre.y}, {centre.x - hs.x / 2 + hw, centre.y}, colour_of(colour_));
    icon_.draw(canvas, {centre.x - is.x / 2, centre.y - is.y / 2}, is);
    // The handles are centred at half_width left and right of the centre, the same points hit_test
    // checks.
    handle_.draw(canvas, {centre.x - hw - hs.x / 2, centre.y - hs.y / 2}, hs);
    handle_.draw(canvas, {centre.x + hw - hs.x / 2, centre.y - hs.y / 2}, hs);
}

ControlEqualizer::ControlEqualizer(skinner::Container* container, const std::u16string& name, int lookup_mode)
    : skinner::ControlFrame(container, name, lookup_mode) {
    load_skin();
}

ControlEqualizer::~ControlEqualizer() = default;

void ControlEqualizer::load_properties() {
    skinner::ControlFrame::load_properties();
    load_skin();
}

void ControlEqualizer::load_skin() {
    if (get_lookup_mode() == skinner::LOOKUP_NONE) return;
    line_colour_ = get_color_property(u"Line", line_colour_);
    grid_colour_ = get_color_property(u"Grid", grid_colour_);
    // A cell narrower than a pixel would divide the scale by zero.
    cell_width_ = std::max(1, get_scaled_integer_property(u"CellWidth", cell_width_));
    // A first cell of 0 is allowed: x_to_frequency then never takes its linear branch, so its
    // division by this width is never reached.
    first_cell_width_ = std::max(0, get_scaled_integer_property(u"FirstCellWidth", first_cell_width_));
    int const base = get_integer_property(u"FrequencyBase", frequency_base_);
    // A missing or non-positive base falls back to the default, keeping the logarithm and the
    // divisions in the scales defined.
    frequency_base_ = base > 0 ? base : default_frequency_base;
    // Band pictures and colours come from this control's skin node, so they are reread with it.
    for (Band& band : bands_) band.load_skin();
}

void ControlEqualizer::set_band(const std::u16string& name, double frequency, double gain, double width) {
    auto const same = [&name](const Band& band) { return band.name() == name; };
    // Removing every band of the name first keeps names unique; the new band goes to the end, so
    // it is painted lowest and tested last on a press.
    bands_.erase(std::remove_if(bands_.begin(), bands_.end(), same), bands_.end());
    // The callers' width of 0 to 2 is halved to the band's 0 to 1; get_band_width doubles it back.
    bands_.emplace_back(this, name, frequency, gain, width * 0.5);
    // A drag in progress is dropped, since its index may no longer name the same band after the
    // list changed.
    dragged_ = -1;
}

bool ControlEqualizer::remove_band(const std::u16string& name) {
    auto const found =
        std::find_if(bands_.begin(), bands_.end(), [&name](const Band& band) { return band.name() == name; });
    if (found == bands_.end()) return false;
    bands_.erase(found);
    dragged_ = -1;
    return true;
}

const ControlEqualizer::Band* ControlEqualizer::find_band(const std::u16string& name) const {
    for (const Band& band : bands_) {
        if (band.name() == name) return &band;
    }
    return nullptr;
}

double ControlEqualizer::get_band_frequency(const std::u16string& name) const {
    const Band* band = find_band(name);
    return band != nullptr ? band->frequency : 0.0;
}

double ControlEqualizer::get_band_gain(const std::u16string& name) const {
    const Band* band = find_band(name);
    return band != nullptr ? band->gain : 0.0;
}

double ControlEqualizer::get_band_width(const std::u16string& name) const {
    const Band* band = find_band(name);
    return band != nullptr ? band->width * 2.0 : 0.0;
}

double ControlEqualizer::x_to_frequency(int x) const {
    // Negative x maps like 0.
    x = std::max(x, 0);
    if (x >= first_cell_width_) {
        // Past the first cell every cell doubles the frequency: base 1000, first cell 5, cell 10,
        // x 25 gives 1000 * 2^2 = 4000 Hz, truncated to whole hertz.
        return std::trunc(frequency_base_ * std::pow(2.0, static_cast<double>(x - first_cell_width_) / cell_width_));
    }
    // Inside the first cell the scale is linear from 0: x 2 of a 5-pixel cell gives 400 Hz.
    return static_cast<double>(x) / first_cell_width_ * frequency_base_;
}

double ControlEqualizer::y_to_gain(int y) const {
    int const height = get_rect_size().height;
    if (height <= 0) return 0.0;
    // The middle is 0 dB, the top plus maximum_gain, the bottom minus it: height 100 and y 0 give
    // (0 - 50) * 20 / 100 * -2 = 20 dB.
    return (y - height / 2) * maximum_gain / height * -2.0;
}

int ControlEqualizer::frequency_to_x(double frequency) const {
    // Zero, negative and NaN frequencies sit at the left edge, where the scale starts.
    if (!(frequency > 0.0)) return 0;
    if (frequency < frequency_base_) return to_pixels(first_cell_width_ * frequency / frequency_base_);
    // The inverse of x_to_frequency: 4000 Hz over base 1000 is log2 4 = 2 cells, so 2 * 10 + 5 =
    // 25.
    return to_pixels(std::log(frequency / frequency_base_) / std::log(2.0) * cell_width_ + first_cell_width_);
}

int ControlEqualizer::gain_to_y(double gain) const {
    int const height = get_rect_size().height;
    // Gain as a signed fraction of maximum_gain, clamped to plus or minus 1, moves up to half the
    // height from the middle: 10 dB on 100 pixels gives 50 - 25 = 25.
    return height / 2 - to_pixels(height * clamp_unit(gain / maximum_gain, -1.0) * 0.5);
}

// The curve shows what the bands do to the sound: the sum of their filters' gains at each
// column's frequency, at the rate most sound is played at, on the gain scale. A band of
// width 0 changes nothing, and draws nothing.
std::vector<int> ControlEqualizer::response_curve() const {
    // A negative width would make an impossible vector size, so it counts as no columns.
    int const width = std::max(0, get_rect_size().width);
    int const height = get_rect_size().height;
    // Starts level at the middle, so a control without height still returns a flat line of the
    // right length.
    std::vector<int> curve(static_cast<std::size_t>(width), height / 2);
    if (height <= 0) return curve;
    for (int column = 0; column < width; ++column) {
        // Nothing above half the rate is heard: the curve ends flat there.
        double const frequency = std::min(x_to_frequency(column), drawn_sample_rate * 0.499);
        double sum = 0.0;
        for (const Band& band : bands_) {
            // Decibels from all bands add; each band passes its width on the callers' 0 to 2
            // scale.
            sum += audio::EqualizerPCM::response_decibels(band.frequency, band.width * 2.0, band.gain, frequency,
                                                          drawn_sample_rate);
        }
        // gain_to_y clamps the sum, so a large boost or cut runs along the top or bottom edge.
        curve[static_cast<std::size_t>(column)] = gain_to_y(sum);
    }
    return curve;
}

void ControlEqualizer::paint(skinner::Canvas& canvas, skinner::Point clip_position, skinner::Size clip_size) {
    skinner::ControlFrame::paint(canvas, clip_position, clip_size);
    paint_grid(canvas);
    paint_curve(canvas);
    for (auto band = bands_.rbegin(); band != bands_.rend(); ++band) band->paint(canvas);
}

void ControlEqualizer::paint_grid(skinner::Canvas& canvas) const {
    skinner::Point const p = get_position();
    skinner::Size const s = get_rect_size();
    COLORREF const colour = colour_of(grid_colour_);
    canvas.draw_line({p.x, p.y + s.height / 2}, {p.x + s.width, p.y + s.height / 2}, colour);
    for (int i = 0; i < 6; ++i) {
        // Six vertical lines at each sixth of the width, the last at the right edge; they do not
        // follow the frequency cells.
        int const x = p.x + s.width / 6 + (i * s.width) / 6;
        canvas.draw_line({x, p.y + s.height}, {x, p.y}, colour);
    }
}

void ControlEqualizer::paint_curve(skinner::Canvas& canvas) const {
    std::vector<int> const curve = response_curve();
    if (curve.empty()) return;
    skinner::Point const p = get_position();
    std::vector<POINT> points;
    points.reserve(curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) points.push_back({p.x + static_cast<int>(i), p.y + curve[i]});
    // The pen is selected into the canvas's device context for the polyline, and the previous
    // object is put back before the pen is deleted, as GDI needs for a selected object.
    HPEN pen = CreatePen(PS_SOLID, 0, colour_of(line_colour_));
    HGDIOBJ previous = SelectObject(canvas.get_dc(), pen);
    Polyline(canvas.get_dc(), points.data(), static_cast<int>(points.size()));
    SelectObject(canvas.get_dc(), previous);
    DeleteObject(pen);
}

void ControlEqualizer::on_stylus_down(skinner::Point point, unsigned flags) {
    // Only a plain press with no flags starts a drag.
    if (flags != 0) return;
    // A press that hits no band leaves none dragged, so the moves that follow do nothing.
    dragged_ = -1;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].hit_test({point.x, point.y})) {
            dragged_ = static_cast<int>(i);
            return;
        }
    }
}

void ControlEqualizer::on_stylus_move(skinner::Point point, unsigned) {
    if (dragged_ >= 0) bands_[static_cast<std::size_t>(dragged_)].drag({point.x, point.y});
}

void ControlEqualizer::on_stylus_up(skinner::Point, unsigned) {
    if (dragged_ < 0) return;
    // The drag mode ends but dragged_ keeps its index, so get_dragged_band still names the band
    // when on_click runs.
    bands_[static_cast<std::size_t>(dragged_)].drag_mode = Band::NO_DRAG;
    on_click(this);
}

}  // namespace screens
