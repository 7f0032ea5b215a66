// Every colour the program paints beyond the widget visuals of `theme()`, by name.
// Rooms from ui/ up take their colours from here or from `theme()`: the figures are
// written in the theme's files only, so a colour changes in one place.
#pragma once
#include "text/colour.h"

namespace korva::colours {

// shared by several rooms: panels, buttons, text, greys
inline constexpr Colour black = rgb(0, 0, 0);
// The border, fill and text of a button repeat the inactive visuals in theme(), for painting
// outside the themed widgets. The figures are written out separately, so changing one set leaves
// the other as it was.
inline constexpr Colour button_border = rgb(110, 30, 30);
inline constexpr Colour button_fill = rgb(14, 40, 20);
inline constexpr Colour button_text = rgb(150, 255, 160);
inline constexpr Colour card_fill = rgb(28, 28, 28);
inline constexpr Colour clock_green = rgb(90, 235, 110);
inline constexpr Colour danger_text = rgb(255, 120, 110);
inline constexpr Colour dim_grey = rgb(70, 70, 70);
inline constexpr Colour figure_green = rgb(150, 255, 150);
inline constexpr Colour fold_green = rgb(120, 235, 140);
inline constexpr Colour follow_green = rgb(60, 255, 90);
// Equal to the non-interactive border in theme(), which outlines card_frame() and edges a resting
// themed_checkbox().
inline constexpr Colour frame_green = rgb(60, 150, 80);
inline constexpr Colour hint_grey = rgb(120, 120, 120);
inline constexpr Colour isk_blue = rgb(120, 190, 255);
inline constexpr Colour item_name_green = rgb(100, 255, 120);
// Written with braces because it needs an alpha. At 191 of 255 it covers about three quarters:
// white beneath it blends down to 64.
inline constexpr Colour label_backing = Colour{0, 0, 0, 191};
inline constexpr Colour label_grey = rgb(130, 130, 130);
inline constexpr Colour lit_green = rgb(90, 255, 110);
inline constexpr Colour message_orange = rgb(220, 120, 60);
inline constexpr Colour off_grey = rgb(90, 90, 90);
inline constexpr Colour panel_border = rgb(60, 130, 80);
// Not the panel_fill of Theme, which is pure black and serves as the style's marker. Changing this
// one has no effect on style_has_theme().
inline constexpr Colour panel_fill = rgb(18, 26, 20);
// The same figures as default_text in theme(), the colour apply_theme() gives to plain ImGui text.
inline constexpr Colour panel_text = rgb(150, 220, 160);
inline constexpr Colour parchment = rgb(226, 205, 165);
inline constexpr Colour pod_loss_red = rgb(220, 70, 60);
// Lighter than the track of ImGui's own scrollbars, which apply_theme() takes from
// extreme_background, rgb(18, 18, 18).
inline constexpr Colour scroll_track = rgb(45, 45, 45);
inline constexpr Colour ship_loss_yellow = rgb(235, 210, 70);
// Shares its figures with the hyperlink colour in theme() and with bloodline_drifter below.
inline constexpr Colour title_blue = rgb(120, 200, 255);
// As a FrameStyle fill, an alpha of 0 makes end_themed_frame() skip the filled rectangle and
// report no cover; the border is still drawn if its width is above 0.
inline constexpr Colour transparent = Colour{0, 0, 0, 0};
inline constexpr Colour warning_title = rgb(255, 150, 140);
inline constexpr Colour white = rgb(255, 255, 255);

// the controls: tiles, placeholders, hover cards, factions
inline constexpr Colour faction_ore = rgb(95, 180, 150);
// A separate shade from bloodline_khanid, which is more violet at rgb(180, 145, 200), so the two
// are not interchangeable.
inline constexpr Colour faction_khanid = rgb(155, 152, 165);
inline constexpr Colour faction_jovians = rgb(90, 185, 140);
inline constexpr Colour faction_concord = rgb(180, 200, 220);
inline constexpr Colour faction_guristas = rgb(210, 150, 60);
inline constexpr Colour faction_sleepers = rgb(95, 200, 200);
inline constexpr Colour faction_serpentis = rgb(90, 175, 95);
inline constexpr Colour faction_mercenaries = rgb(150, 150, 150);
// The same red as bloodline_nakva, bloodline_narodnya, bloodline_koschoi and bloodline_navka;
// change all five to keep them matching.
inline constexpr Colour faction_triglavians = rgb(200, 70, 45);
inline constexpr Colour faction_amarr_empire = rgb(201, 162, 39);
inline constexpr Colour faction_angel_cartel = rgb(200, 180, 120);
inline constexpr Colour faction_rogue_drones = rgb(120, 165, 120);
inline constexpr Colour faction_caldari_state = rgb(110, 140, 165);
inline constexpr Colour faction_blood_raiders = rgb(175, 45, 45);
inline constexpr Colour faction_thukker_tribe = rgb(185, 95, 105);
inline constexpr Colour faction_the_syndicate = rgb(110, 155, 165);
inline constexpr Colour faction_mordus_legion = rgb(85, 140, 210);
inline constexpr Colour faction_sanshas_nation = rgb(150, 95, 185);
inline constexpr Colour faction_ammatar_mandate = rgb(170, 135, 70);
inline constexpr Colour faction_minmatar_republic = rgb(176, 72, 62);
inline constexpr Colour faction_gallente_federation = rgb(46, 150, 110);
inline constexpr Colour faction_equilibrium_of_mankind = rgb(210, 120, 55);
inline constexpr Colour faction_servant_sisters_of_eve = rgb(205, 190, 170);
inline constexpr Colour faction_the_society_of_conscious_thought = rgb(130, 145, 205);
// A neutral grey only 10 steps lighter than faction_mercenaries, so the two are hard to tell apart
// by colour alone.
inline constexpr Colour faction_other = rgb(160, 160, 160);
inline constexpr Colour tile_fill = rgb(20, 20, 20);
// Darker than tile_fill, 12 against 20, so a slot reads as sunk into its tile, while tile_border
// at 55 is lighter than both.
inline constexpr Colour tile_slot_fill = rgb(12, 12, 12);
inline constexpr Colour tile_border = rgb(55, 55, 55);
inline constexpr Colour placeholder_fill = rgb(22, 22, 22);
// With tip_border this repeats window_fill and the window_stroke colour of theme(), so a surface
// painted with the pair matches the themed windows.
inline constexpr Colour tip_fill = rgb(10, 16, 12);
inline constexpr Colour tip_border = rgb(80, 190, 105);

// INDUSTRY
inline constexpr Colour industry_icon_border = rgb(95, 95, 95);
// The same red as mining_red_border and missions_open, each held under its own name so that one
// can change without the others.
inline constexpr Colour industry_times = rgb(220, 60, 60);
inline constexpr Colour industry_old_price = rgb(130, 140, 132);
// The green counterpart of enemy_card_border: both peak at 153, here in the green channel and
// there in the red.
inline constexpr Colour material_card_border = rgb(60, 153, 72);

// JOURNAL: buttons, bloodlines, the pilot sheet
inline constexpr Colour journal_record_tint = rgb(255, 90, 80);
inline constexpr Colour journal_open_border = rgb(90, 200, 120);
inline constexpr Colour confirm_border = rgb(80, 220, 110);
// Confirm and cancel fills are equally deep, with 46 in the leading channel, green here and red in
// cancel_fill. Changing the brightness of one alone makes that button stand out more.
inline constexpr Colour confirm_fill = rgb(14, 46, 22);
inline constexpr Colour cancel_fill = rgb(46, 14, 14);
inline constexpr Colour cancel_text = rgb(255, 140, 130);
inline constexpr Colour cancel_border = rgb(220, 70, 60);
inline constexpr Colour bloodline_ni_kunni = rgb(205, 170, 95);
inline constexpr Colour bloodline_khanid = rgb(180, 145, 200);
inline constexpr Colour bloodline_amarr = rgb(230, 200, 120);
inline constexpr Colour bloodline_deteis = rgb(120, 190, 235);
inline constexpr Colour bloodline_civire = rgb(80, 150, 210);
inline constexpr Colour bloodline_achura = rgb(150, 210, 245);
inline constexpr Colour bloodline_jin_mei = rgb(140, 220, 150);
inline constexpr Colour bloodline_intaki = rgb(90, 185, 205);
inline constexpr Colour bloodline_gallente = rgb(110, 205, 175);
inline constexpr Colour bloodline_vherokior = rgb(225, 155, 110);
inline constexpr Colour bloodline_sebiestor = rgb(210, 120, 90);
inline constexpr Colour bloodline_brutor = rgb(180, 80, 70);
inline constexpr Colour bloodline_drifter = rgb(120, 200, 255);
// Has the same figures as bloodline_static, so colour alone does not separate the two.
inline constexpr Colour bloodline_modifier = rgb(150, 160, 200);
inline constexpr Colour bloodline_static = rgb(150, 160, 200);
// This and the next three are deliberately equal in value, one red under four names; a reader
// needs the text to tell them apart.
inline constexpr Colour bloodline_nakva = rgb(200, 70, 45);
inline constexpr Colour bloodline_narodnya = rgb(200, 70, 45);
inline constexpr Colour bloodline_koschoi = rgb(200, 70, 45);
inline constexpr Colour bloodline_navka = rgb(200, 70, 45);
inline constexpr Colour bloodline_other = rgb(110, 110, 110);
inline constexpr Colour journal_grey = rgb(140, 140, 140);
inline constexpr Colour portrait_fill = rgb(24, 24, 24);

// HISTORY: the ages and the timeline
inline constexpr Colour history_tab_fill = rgb(8, 8, 8);
// Each age has a bright text and a dark fill of a similar hue, meant as a pair. For the Jovian age
// rgb(90, 190, 150) stands on rgb(12, 32, 26), roughly a sixth as bright. Lightening a fill
// without its text costs contrast.
inline constexpr Colour age_empyrean_text = rgb(90, 200, 210);
inline constexpr Colour age_empyrean_fill = rgb(10, 32, 38);
inline constexpr Colour age_jovian_text = rgb(90, 190, 150);
inline constexpr Colour age_jovian_fill = rgb(12, 32, 26);
inline constexpr Colour age_gate_text = rgb(140, 165, 200);
inline constexpr Colour age_gate_fill = rgb(26, 34, 48);
inline constexpr Colour age_new_eden_text = rgb(210, 130, 140);
inline constexpr Colour age_new_eden_fill = rgb(46, 22, 26);
inline constexpr Colour age_eden_text = rgb(140, 150, 165);
inline constexpr Colour age_eden_fill = rgb(26, 28, 34);
inline constexpr Colour age_dark_text = rgb(215, 170, 70);
inline constexpr Colour age_dark_fill = rgb(38, 30, 12);
// The neutral pair: equal channels, 220 on 26, so it carries no hue that could be taken for one of
// the named ages.
inline constexpr Colour age_other_text = rgb(220, 220, 220);
inline constexpr Colour age_other_fill = rgb(26, 26, 26);
inline constexpr Colour history_dark_fill = rgb(16, 16, 16);
inline constexpr Colour history_rule = rgb(65, 65, 65);

// ROOT
inline constexpr Colour version_green = rgb(90, 200, 120);
inline constexpr Colour root_note = rgb(110, 110, 110);
// Nearly the fill of cancel_fill, but with a much duller border, 140 in red against 220 in
// cancel_border.
inline constexpr Colour reset_fill = rgb(40, 14, 14);
inline constexpr Colour reset_border = rgb(140, 40, 40);
inline constexpr Colour path_grey = rgb(140, 140, 140);

// MINING
inline constexpr Colour mining_orange_border = rgb(235, 140, 30);
inline constexpr Colour mining_red_border = rgb(220, 60, 60);
inline constexpr Colour mining_mineral_name = rgb(170, 170, 170);
// Differs from mining_grade_idle almost wholly in green, 96 against 30; the other channels are 2
// apart. Lowering the green would make the two states look alike.
inline constexpr Colour mining_grade_selected = rgb(32, 96, 32);
inline constexpr Colour mining_grade_idle = rgb(30, 30, 30);

// prices
inline constexpr Colour prices_missing_price = rgb(225, 80, 70);

// MISSIONS
inline constexpr Colour missions_hull_tint = rgb(220, 50, 50);
// A tint multiplies the texture's channels when handed to paint_texture(). With this one a white
// pixel becomes rgb(220, 50, 50) and a pure green one only rgb(0, 50, 0), so the image's shading
// survives in red.
inline constexpr Colour missions_block_tint = rgb(255, 120, 120);
inline constexpr Colour missions_unit_name = rgb(255, 150, 145);
inline constexpr Colour enemy_card_border = rgb(153, 72, 72);
inline constexpr Colour missions_warning_fill = rgb(58, 18, 18);
inline constexpr Colour missions_warning_text = rgb(255, 120, 120);
inline constexpr Colour missions_level = rgb(255, 170, 0);
inline constexpr Colour missions_subnet = rgb(0, 190, 190);
// Open and folded mirror each other, with 220 and 60 swapped between red and green. Open is the
// red one, which is easy to reverse by mistake.
inline constexpr Colour missions_open = rgb(220, 60, 60);
inline constexpr Colour missions_folded = rgb(60, 220, 60);
inline constexpr Colour missions_group_fill = rgb(30, 17, 17);
// Lighter and redder than missions_group_fill, 48 against 30 in red, so it still shows when drawn
// on top of it.
inline constexpr Colour missions_trigger_fill = rgb(48, 24, 24);

// COLONIES: planets, tiers, the production chain
inline constexpr Colour chain_teal = rgb(70, 200, 200);
// The chain colours are told apart by hue, so a new one should keep its distance from its
// neighbours; chain_teal and chain_sky are already fairly close.
inline constexpr Colour chain_green = rgb(90, 200, 110);
inline constexpr Colour chain_yellow = rgb(225, 200, 70);
inline constexpr Colour chain_orange = rgb(230, 150, 60);
inline constexpr Colour chain_red = rgb(220, 70, 70);
inline constexpr Colour chain_sky = rgb(120, 180, 230);
inline constexpr Colour chain_lime = rgb(150, 210, 90);
inline constexpr Colour chain_pink = rgb(220, 90, 180);
inline constexpr Colour chain_violet = rgb(175, 110, 220);
inline constexpr Colour chain_blue = rgb(80, 150, 230);
inline constexpr Colour colonies_grip_fill = rgb(18, 18, 18);
inline constexpr Colour colonies_grip_hot = rgb(110, 235, 130);
// Tiers 0 and 3 have exactly the figures of chain_blue and chain_red. Tiers 1 and 2 are only near
// chain_yellow and chain_orange, so the chain names cannot replace them.
inline constexpr Colour tier_p0 = rgb(80, 150, 230);
inline constexpr Colour tier_p1 = rgb(230, 210, 80);
inline constexpr Colour tier_p2 = rgb(235, 150, 60);
inline constexpr Colour tier_p3 = rgb(220, 70, 70);
inline constexpr Colour tier_p4 = rgb(214, 190, 150);
inline constexpr Colour planet_ice = rgb(230, 248, 250);
inline constexpr Colour planet_gas = rgb(252, 134, 167);
inline constexpr Colour planet_barren = rgb(245, 224, 66);
inline constexpr Colour planet_plasma = rgb(0, 255, 251);
inline constexpr Colour planet_oceanic = rgb(90, 130, 255);
inline constexpr Colour planet_lava = rgb(255, 140, 26);
inline constexpr Colour planet_temperate = rgb(98, 214, 69);
// A greyish blue that lies close to planet_other, rgb(180, 180, 180), unlike the stronger hues of
// most planets here.
inline constexpr Colour planet_storm = rgb(162, 177, 186);
inline constexpr Colour planet_other = rgb(180, 180, 180);
inline constexpr Colour colonies_selected_stroke = rgb(120, 230, 120);
inline constexpr Colour colonies_dark_dot = rgb(50, 50, 50);
inline constexpr Colour colonies_pipe = rgb(110, 110, 110);
inline constexpr Colour colonies_selected_red = rgb(235, 60, 55);
inline constexpr Colour colonies_square_fill = rgb(20, 20, 20);
inline constexpr Colour colonies_area_fill = rgb(8, 12, 9);

// the window frame and the header
inline constexpr Colour shell_hourly_ring = rgb(40, 70, 50);
inline constexpr Colour shell_hourly = rgb(90, 220, 120);
inline constexpr Colour shell_deep_ring = rgb(35, 55, 80);
// An alpha of 26 is about a tenth, so a single dot barely shows, and dots that overlap add up to
// something brighter.
inline constexpr Colour shell_dot = Colour{190, 200, 195, 26};
inline constexpr Colour frame_outline = rgb(60, 60, 60);
inline constexpr Colour frame_band = rgb(22, 22, 22);
inline constexpr Colour frame_box = rgb(55, 55, 55);
inline constexpr Colour shell_power_label = rgb(255, 45, 45);
// Almost black, so it is readable only on a bright tab; on the black panel fill it would vanish.
inline constexpr Colour shell_other_tab_label = rgb(14, 14, 14);

// MAIN: the star map, its legends and the safety panel
inline constexpr Colour kills_5_to_39 = rgb(60, 200, 90);
// The names are not listed in order of size. Together they cover the counts without gap or
// overlap: under 5, 5 to 39, 40 to 149, 150 to 499, 500 to 1999, then 2000 and above. So 39
// belongs to kills_5_to_39 and 40 to kills_40_to_149.
inline constexpr Colour kills_under_5 = rgb(70, 120, 220);
inline constexpr Colour kills_150_to_499 = rgb(240, 150, 50);
inline constexpr Colour kills_40_to_149 = rgb(225, 210, 70);
inline constexpr Colour kills_2000_and_above = rgb(245, 245, 245);
inline constexpr Colour kills_500_to_1999 = rgb(225, 70, 60);
// The security names step by 0.2 from 0.0 to 1.0, with one more for negative values. A value
// between two steps, such as 0.5, has no colour of its own here, so whoever picks one must settle
// the rounding.
inline constexpr Colour security_0_8 = rgb(70, 210, 90);
inline constexpr Colour security_1_0 = rgb(45, 220, 190);
inline constexpr Colour security_0_4 = rgb(235, 165, 55);
inline constexpr Colour security_0_6 = rgb(160, 220, 60);
inline constexpr Colour security_0_0 = rgb(200, 55, 45);
inline constexpr Colour security_0_2 = rgb(225, 105, 45);
inline constexpr Colour security_negative = rgb(150, 35, 60);
// Opaque and slightly lighter than the black panel, so the map's area is faintly visible even
// where it is empty.
inline constexpr Colour map_backdrop = rgb(6, 6, 6);
inline constexpr Colour map_star = rgb(210, 220, 255);
// Darkens what was drawn before it to about 45 percent, white dropping to 115, so it has to be
// painted after the things it dims and before those that stay bright.
inline constexpr Colour map_shade = Colour{0, 0, 0, 140};
inline constexpr Colour constellation_label = rgb(150, 150, 150);
// Two thirds opaque: white beneath it drops to 85, leaving the map dimly visible behind the
// legend.
inline constexpr Colour legend_backing = Colour{0, 0, 0, 170};
inline constexpr Colour map_grey = rgb(105, 105, 105);
inline constexpr Colour legend_title = rgb(160, 210, 170);
inline constexpr Colour station_clone = rgb(60, 200, 70);
inline constexpr Colour station_research = rgb(70, 110, 235);
inline constexpr Colour station_factory = rgb(235, 200, 40);
inline constexpr Colour station_refining = rgb(220, 60, 50);
// Parchment to within one step of red, at 70 percent alpha, so the name takes on some of the map
// beneath it.
inline constexpr Colour map_station_name = Colour{225, 205, 165, 179};
inline constexpr Colour safety_panel_fill = Colour{0, 0, 0, 230};
inline constexpr Colour rule_grey = rgb(65, 65, 65);
// Denser than safety_panel_fill: white beneath shows through as 17 here and as 25 there.
inline constexpr Colour ticker_fill = Colour{0, 0, 0, 238};
inline constexpr Colour region_gate_grey = rgb(95, 95, 95);
// Darker than region_gate_grey, 60 against 95, so gates within a region recede behind those that
// join regions.
inline constexpr Colour gate_grey = rgb(60, 60, 60);

}  // namespace korva::colours
