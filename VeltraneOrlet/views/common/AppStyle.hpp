#pragma once

// The application's style: Fusion, with check boxes drawn as the lists' ticks and the keyboard's
// focus drawn as the lists' focus mark, a ring in the accent that reads on a light and a dark page.
namespace VeltraneOrlet::AppStyle {

// Makes it the application's style (once; later calls keep it).
void install();

} // namespace VeltraneOrlet::AppStyle
