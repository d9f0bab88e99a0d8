! Writes the rows of the text tables with their formats for a set of values that covers the
! field rules: signs, zeros, rounding, exponent forms and values too large for their field.
program table_fields_f
  implicit none
  real :: v(6) = (/ 0.0, -0.5, 1234.5678, 12345678.0, 9.99995e-3, -1.0e-11 /)
  integer :: i
  do i = 1, 6
    write (*, '(14X,3F9.3,F12.3,F10.3)') v(i), -v(i), 1.5, 2.5, v(i)
    write (*, '(14X,3F9.3,F8.2,3E17.5)') v(i), 0.0, 1.0, 2.5, v(i), -v(i), 100.0
    write (*, '(5X,3F9.3,F8.3,I6,F9.3,ES12.3,I6)') v(i), 1.0, 2.0, 2.5, -45, 6.283, v(i), 179
    write (*, '(10X,I1,A,I1,2X,3F9.3,F10.3,ES14.3)') 1, '.', 3, v(i), 0.0, -1.0, 2.5, v(i)
    write (*, '(4X,F7.3,I6,F9.3,1P,3(E11.3,I5))') 2.5, 1, 12.566, v(i), 90, -v(i), -180, 0.0, 0
    write (*, '(4X,F7.3,F7.3,1P,6E10.2)') 2.5, 0.8, v(i), -v(i), 1.0, 0.0, 1234.5, -0.001
    write (*, '(14X,F6.3,3ES12.3)') 1.5, v(i), 0.0, -v(i)
  end do
end program table_fields_f
