#pragma once

#include <array>

// Written by scripts/make-icon-font.py; do not edit. Each constant is the UTF-8 text of one
// glyph of the editor's icon font (resources/fonts/MaterialDesignIcons-Subset.ttf), which
// places the Material Design Icons the editor uses in the private-use area from U+E000 on.
// The comment names the icon and its code point in the original font.
namespace lumeditor::ui::icons {

inline constexpr unsigned int firstCodePoint = 0xE000;
inline constexpr unsigned int lastCodePoint = 0xE0B9;

// access-point-network, U+F0002
inline constexpr char accessPointNetwork[] = "\xee\x80\x80";
// access-point, U+F0003
inline constexpr char accessPoint[] = "\xee\x80\x81";
// alert, U+F0026
inline constexpr char alert[] = "\xee\x80\x82";
// alert-circle, U+F0028
inline constexpr char alertCircle[] = "\xee\x80\x83";
// arrow-all, U+F0041
inline constexpr char arrowAll[] = "\xee\x80\x84";
// arrow-down-thick, U+F0046
inline constexpr char arrowDownThick[] = "\xee\x80\x85";
// arrow-up-thick, U+F005E
inline constexpr char arrowUpThick[] = "\xee\x80\x86";
// auto-fix, U+F0068
inline constexpr char autoFix[] = "\xee\x80\x87";
// blur, U+F00B5
inline constexpr char blur[] = "\xee\x80\x88";
// blur-linear, U+F00B6
inline constexpr char blurLinear[] = "\xee\x80\x89";
// blur-off, U+F00B7
inline constexpr char blurOff[] = "\xee\x80\x8a";
// blur-radial, U+F00B8
inline constexpr char blurRadial[] = "\xee\x80\x8b";
// brightness-7, U+F00E0
inline constexpr char brightness7[] = "\xee\x80\x8c";
// brush, U+F00E3
inline constexpr char brush[] = "\xee\x80\x8d";
// bug, U+F00E4
inline constexpr char bug[] = "\xee\x80\x8e";
// call-split, U+F00FB
inline constexpr char callSplit[] = "\xee\x80\x8f";
// camera, U+F0100
inline constexpr char camera[] = "\xee\x80\x90";
// check, U+F012C
inline constexpr char check[] = "\xee\x80\x91";
// checkerboard, U+F013A
inline constexpr char checkerboard[] = "\xee\x80\x92";
// clock-end, U+F0151
inline constexpr char clockEnd[] = "\xee\x80\x93";
// clock-start, U+F0155
inline constexpr char clockStart[] = "\xee\x80\x94";
// close, U+F0156
inline constexpr char close[] = "\xee\x80\x95";
// content-copy, U+F018F
inline constexpr char contentCopy[] = "\xee\x80\x96";
// content-cut, U+F0190
inline constexpr char contentCut[] = "\xee\x80\x97";
// content-paste, U+F0192
inline constexpr char contentPaste[] = "\xee\x80\x98";
// content-save, U+F0193
inline constexpr char contentSave[] = "\xee\x80\x99";
// contrast, U+F0195
inline constexpr char contrast[] = "\xee\x80\x9a";
// crop-free, U+F019F
inline constexpr char cropFree[] = "\xee\x80\x9b";
// cube-outline, U+F01A7
inline constexpr char cubeOutline[] = "\xee\x80\x9c";
// cube-unfolded, U+F01A9
inline constexpr char cubeUnfolded[] = "\xee\x80\x9d";
// delete, U+F01B4
inline constexpr char deleteIcon[] = "\xee\x80\x9e";
// division, U+F01D4
inline constexpr char division[] = "\xee\x80\x9f";
// equal, U+F01FC
inline constexpr char equal[] = "\xee\x80\xa0";
// eraser, U+F01FE
inline constexpr char eraser[] = "\xee\x80\xa1";
// eye, U+F0208
inline constexpr char eye[] = "\xee\x80\xa2";
// eye-off, U+F0209
inline constexpr char eyeOff[] = "\xee\x80\xa3";
// file, U+F0214
inline constexpr char file[] = "\xee\x80\xa4";
// file-export, U+F021D
inline constexpr char fileExport[] = "\xee\x80\xa5";
// filter, U+F0232
inline constexpr char filter[] = "\xee\x80\xa6";
// grid, U+F02C1
inline constexpr char grid[] = "\xee\x80\xa7";
// group, U+F02C3
inline constexpr char group[] = "\xee\x80\xa8";
// image, U+F02E9
inline constexpr char image[] = "\xee\x80\xa9";
// image-album, U+F02EA
inline constexpr char imageAlbum[] = "\xee\x80\xaa";
// image-area, U+F02EB
inline constexpr char imageArea[] = "\xee\x80\xab";
// image-multiple, U+F02F9
inline constexpr char imageMultiple[] = "\xee\x80\xac";
// invert-colors, U+F0301
inline constexpr char invertColors[] = "\xee\x80\xad";
// key, U+F0306
inline constexpr char key[] = "\xee\x80\xae";
// key-minus, U+F0308
inline constexpr char keyMinus[] = "\xee\x80\xaf";
// key-plus, U+F0309
inline constexpr char keyPlus[] = "\xee\x80\xb0";
// lightbulb, U+F0335
inline constexpr char lightbulb[] = "\xee\x80\xb1";
// lock, U+F033E
inline constexpr char lock[] = "\xee\x80\xb2";
// magnet, U+F0347
inline constexpr char magnet[] = "\xee\x80\xb3";
// magnify, U+F0349
inline constexpr char magnify[] = "\xee\x80\xb4";
// magnify-minus, U+F034A
inline constexpr char magnifyMinus[] = "\xee\x80\xb5";
// magnify-plus, U+F034B
inline constexpr char magnifyPlus[] = "\xee\x80\xb6";
// map-marker, U+F034E
inline constexpr char mapMarker[] = "\xee\x80\xb7";
// menu, U+F035C
inline constexpr char menu[] = "\xee\x80\xb8";
// menu-left, U+F035E
inline constexpr char menuLeft[] = "\xee\x80\xb9";
// menu-right, U+F035F
inline constexpr char menuRight[] = "\xee\x80\xba";
// minus, U+F0374
inline constexpr char minus[] = "\xee\x80\xbb";
// minus-box, U+F0375
inline constexpr char minusBox[] = "\xee\x80\xbc";
// multiplication, U+F0382
inline constexpr char multiplication[] = "\xee\x80\xbd";
// numeric, U+F03A0
inline constexpr char numeric[] = "\xee\x80\xbe";
// numeric-1-box, U+F03A4
inline constexpr char numeric1Box[] = "\xee\x80\xbf";
// palette, U+F03D8
inline constexpr char palette[] = "\xee\x81\x80";
// pause, U+F03E4
inline constexpr char pause[] = "\xee\x81\x81";
// play, U+F040A
inline constexpr char play[] = "\xee\x81\x82";
// plus-box, U+F0416
inline constexpr char plusBox[] = "\xee\x81\x83";
// ray-end, U+F0440
inline constexpr char rayEnd[] = "\xee\x81\x84";
// ray-start, U+F0442
inline constexpr char rayStart[] = "\xee\x81\x85";
// redo, U+F044E
inline constexpr char redo[] = "\xee\x81\x86";
// refresh, U+F0450
inline constexpr char refresh[] = "\xee\x81\x87";
// rotate-3d-variant, U+F0464
inline constexpr char rotate3dVariant[] = "\xee\x81\x88";
// ruler, U+F046D
inline constexpr char ruler[] = "\xee\x81\x89";
// cog, U+F0493
inline constexpr char cog[] = "\xee\x81\x8a";
// shuffle, U+F049D
inline constexpr char shuffle[] = "\xee\x81\x8b";
// skip-backward, U+F04AB
inline constexpr char skipBackward[] = "\xee\x81\x8c";
// speedometer, U+F04C5
inline constexpr char speedometer[] = "\xee\x81\x8d";
// star-outline, U+F04D2
inline constexpr char starOutline[] = "\xee\x81\x8e";
// swap-horizontal, U+F04E1
inline constexpr char swapHorizontal[] = "\xee\x81\x8f";
// sync, U+F04E6
inline constexpr char sync[] = "\xee\x81\x90";
// television, U+F0502
inline constexpr char television[] = "\xee\x81\x91";
// timelapse, U+F051A
inline constexpr char timelapse[] = "\xee\x81\x92";
// undo, U+F054C
inline constexpr char undo[] = "\xee\x81\x93";
// vector-line, U+F055E
inline constexpr char vectorLine[] = "\xee\x81\x94";
// vector-polyline, U+F0561
inline constexpr char vectorPolyline[] = "\xee\x81\x95";
// video, U+F0567
inline constexpr char video[] = "\xee\x81\x96";
// view-grid, U+F0570
inline constexpr char viewGrid[] = "\xee\x81\x97";
// water, U+F058C
inline constexpr char water[] = "\xee\x81\x98";
// water-off, U+F058D
inline constexpr char waterOff[] = "\xee\x81\x99";
// opacity, U+F05CC
inline constexpr char opacity[] = "\xee\x81\x9a";
// alert-circle-outline, U+F05D6
inline constexpr char alertCircleOutline[] = "\xee\x81\x9b";
// animation, U+F05D8
inline constexpr char animation[] = "\xee\x81\x9c";
// tune, U+F062E
inline constexpr char tune[] = "\xee\x81\x9d";
// eraser-variant, U+F0642
inline constexpr char eraserVariant[] = "\xee\x81\x9e";
// move-resize, U+F0655
inline constexpr char moveResize[] = "\xee\x81\x9f";
// chart-timeline, U+F066E
inline constexpr char chartTimeline[] = "\xee\x81\xa0";
// power-plug, U+F06A5
inline constexpr char powerPlug[] = "\xee\x81\xa1";
// update, U+F06B0
inline constexpr char update[] = "\xee\x81\xa2";
// lightbulb-on, U+F06E8
inline constexpr char lightbulbOn[] = "\xee\x81\xa3";
// magnify-plus-outline, U+F06ED
inline constexpr char magnifyPlusOutline[] = "\xee\x81\xa4";
// arrow-right-bold, U+F0734
inline constexpr char arrowRightBold[] = "\xee\x81\xa5";
// grid-large, U+F0758
inline constexpr char gridLarge[] = "\xee\x81\xa6";
// square-outline, U+F0763
inline constexpr char squareOutline[] = "\xee\x81\xa7";
// circle-outline, U+F0766
inline constexpr char circleOutline[] = "\xee\x81\xa8";
// dice-multiple, U+F076E
inline constexpr char diceMultiple[] = "\xee\x81\xa9";
// folder-open, U+F0770
inline constexpr char folderOpen[] = "\xee\x81\xaa";
// square-root, U+F0784
inline constexpr char squareRoot[] = "\xee\x81\xab";
// waves, U+F078D
inline constexpr char waves[] = "\xee\x81\xac";
// alarm-light, U+F078F
inline constexpr char alarmLight[] = "\xee\x81\xad";
// arrow-expand-up, U+F0799
inline constexpr char arrowExpandUp[] = "\xee\x81\xae";
// chart-line-variant, U+F07B1
inline constexpr char chartLineVariant[] = "\xee\x81\xaf";
// console-line, U+F07B7
inline constexpr char consoleLine[] = "\xee\x81\xb0";
// null, U+F07E2
inline constexpr char null[] = "\xee\x81\xb1";
// video-3d, U+F07FD
inline constexpr char video3d[] = "\xee\x81\xb2";
// shape, U+F0831
inline constexpr char shape[] = "\xee\x81\xb3";
// palette-swatch, U+F08B5
inline constexpr char paletteSwatch[] = "\xee\x81\xb4";
// cogs, U+F08D6
inline constexpr char cogs[] = "\xee\x81\xb5";
// gate-and, U+F08E1
inline constexpr char gateAnd[] = "\xee\x81\xb6";
// gate-not, U+F08E4
inline constexpr char gateNot[] = "\xee\x81\xb7";
// gate-or, U+F08E5
inline constexpr char gateOr[] = "\xee\x81\xb8";
// gate-xor, U+F08E7
inline constexpr char gateXor[] = "\xee\x81\xb9";
// track-light, U+F0914
inline constexpr char trackLight[] = "\xee\x81\xba";
// angle-acute, U+F0937
inline constexpr char angleAcute[] = "\xee\x81\xbb";
// clock, U+F0954
inline constexpr char clock[] = "\xee\x81\xbc";
// sine-wave, U+F095B
inline constexpr char sineWave[] = "\xee\x81\xbd";
// exponent, U+F0963
inline constexpr char exponent[] = "\xee\x81\xbe";
// greater-than, U+F096D
inline constexpr char greaterThan[] = "\xee\x81\xbf";
// greater-than-or-equal, U+F096E
inline constexpr char greaterThanOrEqual[] = "\xee\x82\x80";
// less-than, U+F097C
inline constexpr char lessThan[] = "\xee\x82\x81";
// less-than-or-equal, U+F097D
inline constexpr char lessThanOrEqual[] = "\xee\x82\x82";
// not-equal-variant, U+F098E
inline constexpr char notEqualVariant[] = "\xee\x82\x83";
// circle-medium, U+F09DE
inline constexpr char circleMedium[] = "\xee\x82\x84";
// circle-small, U+F09DF
inline constexpr char circleSmall[] = "\xee\x82\x85";
// aspect-ratio, U+F0A24
inline constexpr char aspectRatio[] = "\xee\x82\x86";
// resize, U+F0A68
inline constexpr char resize[] = "\xee\x82\x87";
// trash-can, U+F0A79
inline constexpr char trashCan[] = "\xee\x82\x88";
// expand-all, U+F0AB4
inline constexpr char expandAll[] = "\xee\x82\x89";
// vector-bezier, U+F0AE8
inline constexpr char vectorBezier[] = "\xee\x82\x8a";
// swap-horizontal-bold, U+F0BCD
inline constexpr char swapHorizontalBold[] = "\xee\x82\x8b";
// chart-bell-curve, U+F0C50
inline constexpr char chartBellCurve[] = "\xee\x82\x8c";
// radius-outline, U+F0CC1
inline constexpr char radiusOutline[] = "\xee\x82\x8d";
// arrow-left-circle-outline, U+F0CDE
inline constexpr char arrowLeftCircleOutline[] = "\xee\x82\x8e";
// grain, U+F0D7C
inline constexpr char grain[] = "\xee\x82\x8f";
// check-bold, U+F0E1E
inline constexpr char checkBold[] = "\xee\x82\x90";
// lightbulb-off, U+F0E4F
inline constexpr char lightbulbOff[] = "\xee\x82\x91";
// circle-double, U+F0E95
inline constexpr char circleDouble[] = "\xee\x82\x92";
// record-circle-outline, U+F0EC3
inline constexpr char recordCircleOutline[] = "\xee\x82\x93";
// identifier, U+F0EFE
inline constexpr char identifier[] = "\xee\x82\x94";
// merge, U+F0F5C
inline constexpr char merge[] = "\xee\x82\x95";
// approximately-equal, U+F0F9E
inline constexpr char approximatelyEqual[] = "\xee\x82\x96";
// chart-bell-curve-cumulative, U+F0FA7
inline constexpr char chartBellCurveCumulative[] = "\xee\x82\x97";
// math-norm, U+F0FCA
inline constexpr char mathNorm[] = "\xee\x82\x98";
// texture-box, U+F0FE6
inline constexpr char textureBox[] = "\xee\x82\x99";
// tools, U+F1064
inline constexpr char tools[] = "\xee\x82\x9a";
// book-information-variant, U+F106F
inline constexpr char bookInformationVariant[] = "\xee\x82\x9b";
// decimal, U+F10A1
inline constexpr char decimal[] = "\xee\x82\x9c";
// gamma, U+F10EE
inline constexpr char gamma[] = "\xee\x82\x9d";
// plus-thick, U+F11EC
inline constexpr char plusThick[] = "\xee\x82\x9e";
// close-thick, U+F1398
inline constexpr char closeThick[] = "\xee\x82\x9f";
// timer, U+F13AB
inline constexpr char timer[] = "\xee\x82\xa0";
// lightning-bolt, U+F140B
inline constexpr char lightningBolt[] = "\xee\x82\xa1";
// clock-time-four, U+F1442
inline constexpr char clockTimeFour[] = "\xee\x82\xa2";
// square-wave, U+F147B
inline constexpr char squareWave[] = "\xee\x82\xa3";
// plus-minus-variant, U+F14C9
inline constexpr char plusMinusVariant[] = "\xee\x82\xa4";
// set-split, U+F14E1
inline constexpr char setSplit[] = "\xee\x82\xa5";
// square-rounded-outline, U+F14FC
inline constexpr char squareRoundedOutline[] = "\xee\x82\xa6";
// tune-variant, U+F1542
inline constexpr char tuneVariant[] = "\xee\x82\xa7";
// shimmer, U+F1545
inline constexpr char shimmer[] = "\xee\x82\xa8";
// motion, U+F15B2
inline constexpr char motion[] = "\xee\x82\xa9";
// connection, U+F1616
inline constexpr char connection[] = "\xee\x82\xaa";
// minus-thick, U+F1639
inline constexpr char minusThick[] = "\xee\x82\xab";
// gradient-horizontal, U+F174A
inline constexpr char gradientHorizontal[] = "\xee\x82\xac";
// sun-wireless, U+F17FE
inline constexpr char sunWireless[] = "\xee\x82\xad";
// circle-opacity, U+F1853
inline constexpr char circleOpacity[] = "\xee\x82\xae";
// water-opacity, U+F1855
inline constexpr char waterOpacity[] = "\xee\x82\xaf";
// vector-polygon-variant, U+F1856
inline constexpr char vectorPolygonVariant[] = "\xee\x82\xb0";
// fit-to-screen, U+F18F4
inline constexpr char fitToScreen[] = "\xee\x82\xb1";
// cylinder, U+F194E
inline constexpr char cylinder[] = "\xee\x82\xb2";
// sphere, U+F1954
inline constexpr char sphere[] = "\xee\x82\xb3";
// video-2d, U+F1A1C
inline constexpr char video2d[] = "\xee\x82\xb4";
// wind-power, U+F1A88
inline constexpr char windPower[] = "\xee\x82\xb5";
// wind-power-outline, U+F1A89
inline constexpr char windPowerOutline[] = "\xee\x82\xb6";
// tally-mark-1, U+F1ABC
inline constexpr char tallyMark1[] = "\xee\x82\xb7";
// information-variant-circle, U+F1C6F
inline constexpr char informationVariantCircle[] = "\xee\x82\xb8";
// thermostat-cog, U+F1C80
inline constexpr char thermostatCog[] = "\xee\x82\xb9";

// Every constant above, in code-point order.
inline constexpr std::array<const char*, 186> all = {
    accessPointNetwork,
    accessPoint,
    alert,
    alertCircle,
    arrowAll,
    arrowDownThick,
    arrowUpThick,
    autoFix,
    blur,
    blurLinear,
    blurOff,
    blurRadial,
    brightness7,
    brush,
    bug,
    callSplit,
    camera,
    check,
    checkerboard,
    clockEnd,
    clockStart,
    close,
    contentCopy,
    contentCut,
    contentPaste,
    contentSave,
    contrast,
    cropFree,
    cubeOutline,
    cubeUnfolded,
    deleteIcon,
    division,
    equal,
    eraser,
    eye,
    eyeOff,
    file,
    fileExport,
    filter,
    grid,
    group,
    image,
    imageAlbum,
    imageArea,
    imageMultiple,
    invertColors,
    key,
    keyMinus,
    keyPlus,
    lightbulb,
    lock,
    magnet,
    magnify,
    magnifyMinus,
    magnifyPlus,
    mapMarker,
    menu,
    menuLeft,
    menuRight,
    minus,
    minusBox,
    multiplication,
    numeric,
    numeric1Box,
    palette,
    pause,
    play,
    plusBox,
    rayEnd,
    rayStart,
    redo,
    refresh,
    rotate3dVariant,
    ruler,
    cog,
    shuffle,
    skipBackward,
    speedometer,
    starOutline,
    swapHorizontal,
    sync,
    television,
    timelapse,
    undo,
    vectorLine,
    vectorPolyline,
    video,
    viewGrid,
    water,
    waterOff,
    opacity,
    alertCircleOutline,
    animation,
    tune,
    eraserVariant,
    moveResize,
    chartTimeline,
    powerPlug,
    update,
    lightbulbOn,
    magnifyPlusOutline,
    arrowRightBold,
    gridLarge,
    squareOutline,
    circleOutline,
    diceMultiple,
    folderOpen,
    squareRoot,
    waves,
    alarmLight,
    arrowExpandUp,
    chartLineVariant,
    consoleLine,
    null,
    video3d,
    shape,
    paletteSwatch,
    cogs,
    gateAnd,
    gateNot,
    gateOr,
    gateXor,
    trackLight,
    angleAcute,
    clock,
    sineWave,
    exponent,
    greaterThan,
    greaterThanOrEqual,
    lessThan,
    lessThanOrEqual,
    notEqualVariant,
    circleMedium,
    circleSmall,
    aspectRatio,
    resize,
    trashCan,
    expandAll,
    vectorBezier,
    swapHorizontalBold,
    chartBellCurve,
    radiusOutline,
    arrowLeftCircleOutline,
    grain,
    checkBold,
    lightbulbOff,
    circleDouble,
    recordCircleOutline,
    identifier,
    merge,
    approximatelyEqual,
    chartBellCurveCumulative,
    mathNorm,
    textureBox,
    tools,
    bookInformationVariant,
    decimal,
    gamma,
    plusThick,
    closeThick,
    timer,
    lightningBolt,
    clockTimeFour,
    squareWave,
    plusMinusVariant,
    setSplit,
    squareRoundedOutline,
    tuneVariant,
    shimmer,
    motion,
    connection,
    minusThick,
    gradientHorizontal,
    sunWireless,
    circleOpacity,
    waterOpacity,
    vectorPolygonVariant,
    fitToScreen,
    cylinder,
    sphere,
    video2d,
    windPower,
    windPowerOutline,
    tallyMark1,
    informationVariantCircle,
    thermostatCog,
};

}
