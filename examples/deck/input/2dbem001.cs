! bow section of the deck hull above the waterline: box x 30..50, y -5..5, z 1..10 (body axes, m);
! penetration rows h = 0, 4.5, 9 m, three contour points a row with Cs = 2 and psi = 0.5 m
40.0 30.0 50.0   0.0 -5.0 5.0   5.5 1.0 10.0
-0.05 0.1
deck.tvg
deck_dry.geo
3 3 1.0 10.0
1 0.0 0.0 0.0
1 2.0 0.5 -1.0 1.0 0.5
2 2.0 0.5  0.0 1.0 0.5
3 2.0 0.5  1.0 1.0 0.5
2 4.5 0.0 4.5
1 2.0 0.5 -1.5 5.5 0.5
2 2.0 0.5  0.0 5.5 0.5
3 2.0 0.5  1.5 5.5 0.5
3 9.0 0.0 9.0
1 2.0 0.5 -2.0 10.0 0.5
2 2.0 0.5  0.0 10.0 0.5
3 2.0 0.5  2.0 10.0 0.5
