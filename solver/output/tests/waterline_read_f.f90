! Reads a waterline file as a Fortran program does and prints every value as the hexadecimal
! bits of its word, one record per line, then "end" after the last step it could read.
!   waterline_read_f <file>
program waterline_read_f
  implicit none
  character(len=256) :: fin
  integer :: one, ilin, n, i, j, ios
  real :: tag, t
  real, allocatable :: seg(:, :), step(:)

  call get_command_argument(1, fin)
  open (11, file=trim(fin), form='unformatted', access='sequential', status='old', action='read')
  read (11) tag, one, ilin, n
  write (*, '(Z8.8, 3(1X, I0))') transfer(tag, 0), one, ilin, n
  allocate (seg(7, max(n, 1)), step(6))
  do i = 1, n
    read (11) seg(:, i)
    write (*, '(7(Z8.8, :, 1X))') (transfer(seg(j, i), 0), j=1, 7)
  end do
  do
    read (11, iostat=ios) t
    if (ios /= 0) exit
    write (*, '(Z8.8)') transfer(t, 0)
    do i = 1, n
      read (11) step
      write (*, '(6(Z8.8, :, 1X))') (transfer(step(j), 0), j=1, 6)
    end do
  end do
  print '(A)', 'end'
end program waterline_read_f
