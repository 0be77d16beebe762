package com.fpsgame.mobile;

import android.os.Build;
import android.os.Bundle;
import android.view.DisplayCutout;
import android.view.View;
import android.view.WindowInsets;
import android.view.WindowManager;

import org.libsdl.app.SDLActivity;

/**
 * SDL's activity, drawing into the display cutout: the game keeps its HUD clear of it through the
 * safe area it is told here (engine::Input::safeArea, in pixels of each edge).
 */
public class FpsActivity extends SDLActivity {
    // platform/safe_area_inbox.cpp; called on this (the UI) thread, read by the game's.
    private static native void nativeSetSafeArea(int left, int top, int right, int bottom);

    @Override
    protected String[] getLibraries() {
        // SDL2_ttf, FreeType, Bullet and SQLite are linked into libmain.so.
        return new String[] {"SDL2", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        if (Build.VERSION.SDK_INT >= Build.VERSION_CODES.P) {
            WindowManager.LayoutParams attributes = getWindow().getAttributes();
            attributes.layoutInDisplayCutoutMode =
                    WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES;
            getWindow().setAttributes(attributes);
        }
        getWindow().getDecorView().setOnApplyWindowInsetsListener((View view, WindowInsets insets) -> {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (Build.VERSION.SDK_INT >= Build.VERSION_CODES.P) {
                DisplayCutout cutout = insets.getDisplayCutout();
                if (cutout != null) {
                    left = cutout.getSafeInsetLeft();
                    top = cutout.getSafeInsetTop();
                    right = cutout.getSafeInsetRight();
                    bottom = cutout.getSafeInsetBottom();
                }
            }
            try {
                nativeSetSafeArea(left, top, right, bottom);
            } catch (UnsatisfiedLinkError e) {
                // The game's library did not load; SDL's activity says so on screen itself.
            }
            return view.onApplyWindowInsets(insets);
        });
    }
}
